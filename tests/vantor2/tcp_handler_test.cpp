// The TCP link against a real loopback peer on the test's event loop.

#include "vantor2/tcp_handler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "loopback_peer.h"
#include "packet_bytes.h"
#include "support/log_capture.h"
#include "vantor2/stream.h"

namespace {

using vantor2::ProtocolParserInterface;
using vantor2::TcpHandler;
using vantor2::TcpHandlerPtr;
using vantor2_test::LoopbackPeer;
using vantor2_test::RunUntil;

// The bytes of a standard packet with `cmd` and `body`.
std::string Packet(int16_t cmd, const std::string& body) {
  vantor2::Stream packet(cmd);
  // Written without a count, so the packet is 6 + body.size() bytes. A body above 16378 bytes
  // would be refused by Write() and leave only the header, as the result is not checked here.
  packet.Write(body.data(), body.size());
  packet.End();
  return vantor2_test::Bytes(packet.GetNativeStream());
}

// Each link gets a parser of its own, because a parser can hold the start of an unfinished packet.
// The shared_ptr matters too: operations in flight keep the link alive through it.
TcpHandlerPtr NewLink(boost::asio::io_service& io) {
  return std::make_shared<TcpHandler>(
      io, ProtocolParserInterface::CreateObject(vantor2::BIN_FORMAT_PARSER));
}

// Connects one link to a loopback peer, both on io_, and records what the observers report.
// Callbacks from network events arrive while a test runs the loop through RunUntil(), so tests
// alternate between an action, a wait for a recorded result and checks.
class TcpHandlerTest : public ::testing::Test {
 protected:
  TcpHandlerTest() : peer_(io_), link_(NewLink(io_)) {
    link_->SetConnectObserver([this](TcpHandler* link, int error) {
      // link_ is null once a test has given up its reference, and the observers can still be
      // called after that.
      if (link_) {
        EXPECT_EQ(link, link_.get());
      }
      connects_.push_back(error);
    });
    link_->SetCloseObserver([this](TcpHandler* link, int error) {
      // The same guard is needed here: a link dropped by its owner still reports its close.
      if (link_) {
        EXPECT_EQ(link, link_.get());
      }
      closes_.push_back(error);
    });
    link_->SetMessageObserver([this](TcpHandler*, vantor2::NativeStreamPtr packet) {
      packets_.push_back(vantor2_test::Bytes(*packet));
    });
  }
  // Close(true) does not call the close observer, so teardown adds nothing to closes_. link_ must
  // not be null here.
  ~TcpHandlerTest() override { link_->Close(true); }

  // Connects the link to the peer and waits until both ends see the connection.
  void ConnectToPeer() {
    // The peer's count goes on over several connections, so a second call in the same test has to
    // wait for one more than now.
    const int accepted = peer_.accepted();
    link_->Connect("127.0.0.1", peer_.port());
    // The two ends learn of the connection at different moments. Waiting for both lets a test use
    // the peer right away.
    ASSERT_TRUE(RunUntil(io_, [&] {
      return link_->status() == vantor2::CONNECTED && peer_.accepted() == accepted + 1;
    }));
  }
  int Send(const std::string& bytes) { return link_->Send(bytes.data(), bytes.size()); }
  bool PeerReceives(size_t size) {
    // Waits for at least this many bytes. The tests then compare the whole content, which catches
    // surplus or reordered data.
    return RunUntil(io_, [&] { return peer_.received().size() >= size; });
  }

  // Declared first and so destroyed last, because the peer and the link are both built on it.
  boost::asio::io_service io_;
  LoopbackPeer peer_;
  TcpHandlerPtr link_;
  std::vector<int> connects_;
  std::vector<int> closes_;
  std::vector<std::string> packets_;
};

TEST_F(TcpHandlerTest, SendsAreRefusedUnlessConnected) {
  // Differs from the packet sent later, so that a refused send which was queued after all would
  // show up at the peer.
  const std::string stale = Packet(1, "stale");
  EXPECT_EQ(Send(stale), -1);  // never connected
  link_->Connect("127.0.0.1", peer_.port());
  EXPECT_EQ(link_->status(), vantor2::CONNECTING);
  EXPECT_EQ(Send(stale), -1);
  ASSERT_TRUE(RunUntil(io_, [&] { return !connects_.empty() && peer_.accepted() == 1; }));
  EXPECT_EQ(connects_, std::vector<int>({0}));

  const std::string fresh = Packet(2, "fresh");
  EXPECT_EQ(Send(fresh), 0);
  ASSERT_TRUE(PeerReceives(fresh.size()));
  EXPECT_EQ(peer_.received(), fresh);  // nothing of the refused sends

  link_->Close(false);
  EXPECT_EQ(Send(fresh), -1);
}

TEST_F(TcpHandlerTest, PacketsCrossInBothDirectionsInOrder) {
  ConnectToPeer();
  // Three sizes in one go: a small packet, one of 3006 bytes and one that is only the six header
  // bytes.
  const std::string a = Packet(10, "a"), b = Packet(11, std::string(3000, 'b')), c = Packet(12, "");
  EXPECT_EQ(Send(a), 0);
  EXPECT_EQ(Send(b), 0);
  EXPECT_EQ(Send(c), 0);
  ASSERT_TRUE(PeerReceives(a.size() + b.size() + c.size()));
  EXPECT_EQ(peer_.received(), a + b + c);

  // The second packet arrives in two pieces.
  const std::string d = Packet(20, "first"), e = Packet(21, "second");
  // The cut falls inside the second header, before its command, so the link must deliver the first
  // packet and keep four bytes until the rest arrives.
  peer_.Send(d + e.substr(0, 4));
  ASSERT_TRUE(RunUntil(io_, [&] { return packets_.size() == 1; }));
  peer_.Send(e.substr(4));
  ASSERT_TRUE(RunUntil(io_, [&] { return packets_.size() == 2; }));
  EXPECT_EQ(packets_, std::vector<std::string>({d, e}));
}

TEST_F(TcpHandlerTest, AnObserverThatClosesTheLinkEndsTheDeliveryOfTheRead) {
  ConnectToPeer();
  link_->SetMessageObserver([this](TcpHandler*, vantor2::NativeStreamPtr packet) {
    packets_.push_back(vantor2_test::Bytes(*packet));
    // Closes from inside the message callback, while the third packet may already have been read
    // along with the first two.
    if (packets_.size() == 2) link_->Close(false);
  });
  const std::string a = Packet(1, "a"), b = Packet(2, "b"), c = Packet(3, "c");
  peer_.Send(a + b + c);
  ASSERT_TRUE(RunUntil(io_, [&] { return !closes_.empty(); }));
  // The condition is never true, so this simply runs the loop for 20 ms and gives a wrongly
  // delivered third packet time to appear.
  RunUntil(
      io_, [] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(packets_, std::vector<std::string>({a, b}));
}

TEST_F(TcpHandlerTest, AnswersSentWhileAReadIsHandledAllLeave) {
  ConnectToPeer();
  link_->SetMessageObserver([this](TcpHandler*, vantor2::NativeStreamPtr packet) {
    vantor2::Stream request(packet);
    // A result of 0 means the bytes were accepted for sending, not that they have left.
    EXPECT_EQ(Send(Packet(request.GetCmd() + 100, "answer")), 0);
  });
  peer_.Send(Packet(1, "") + Packet(2, "") + Packet(3, ""));
  const std::string answers = Packet(101, "answer") + Packet(102, "answer") + Packet(103, "answer");
  ASSERT_TRUE(PeerReceives(answers.size()));
  EXPECT_EQ(peer_.received(), answers);

  // And while a write is still in flight, the next answers join the queue behind it.
  const std::string bulk = Packet(50, std::string(16000, 'q'));
  // Four packets of 16006 bytes are queued without running the loop in between.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Send(bulk), 0);
  peer_.Send(Packet(4, ""));
  // The answer to packet 4 is sent last and must come out last, behind the whole bulk. The earlier
  // answers are still part of what the peer has received.
  const std::string all = answers + bulk + bulk + bulk + bulk + Packet(104, "answer");
  ASSERT_TRUE(PeerReceives(all.size()));
  EXPECT_EQ(peer_.received(), all);
}

TEST_F(TcpHandlerTest, APeerCloseIsReportedOnceWithEndOfStream) {
  ConnectToPeer();
  peer_.CloseConnection();
  ASSERT_TRUE(RunUntil(io_, [&] { return !closes_.empty(); }));
  EXPECT_EQ(closes_, std::vector<int>({boost::asio::error::eof}));
  EXPECT_EQ(link_->status(), vantor2::CLOSED);
  EXPECT_EQ(Send(Packet(1, "late")), -1);
  link_->Close(false);  // already closed: nothing more
  // Runs the loop for 50 ms more, so that a second report would have time to arrive.
  RunUntil(
      io_, [] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(closes_.size(), 1u);
}

TEST_F(TcpHandlerTest, CloseTellsTheObserverUnlessDisconnected) {
  struct Case {
    bool disconnect;
    std::vector<int> closes;
  };
  // Both rounds use the same link, which also shows that a closed link can be connected again.
  for (const Case& c : {Case{false, {0}}, Case{true, {}}}) {
    closes_.clear();
    ConnectToPeer();
    link_->Close(c.disconnect);
    EXPECT_EQ(link_->status(), vantor2::CLOSED);
    // Checked before the loop runs again: Close() calls the observer directly, with 0 for a close
    // from this side.
    EXPECT_EQ(closes_, c.closes) << c.disconnect;
    link_->Close(false);
    EXPECT_EQ(closes_, c.closes) << "a second Close does nothing";
    EXPECT_TRUE(RunUntil(io_, [&] { return peer_.ended(); })) << "the socket is closed";
  }
}

TEST_F(TcpHandlerTest, AShutDownLinkClosesWhenItsReadEnds) {
  ConnectToPeer();
  // After Shutdown() the link refuses sends and ignores Close(), and the observer hears nothing
  // until the pending read completes. The close is then reported as end of stream, not as 0.
  link_->Shutdown();
  EXPECT_EQ(link_->status(), vantor2::DELAY_CLOSE);
  EXPECT_EQ(Send(Packet(1, "late")), -1);
  link_->Close(false);  // a dead link ignores Close
  EXPECT_TRUE(closes_.empty());
  ASSERT_TRUE(RunUntil(io_, [&] { return !closes_.empty(); }));
  EXPECT_EQ(closes_, std::vector<int>({boost::asio::error::eof}));
  EXPECT_EQ(link_->status(), vantor2::CLOSED);
}

TEST_F(TcpHandlerTest, HostsThatAreNotNumericAreReportedThroughTheObserver) {
  // "localhost" is refused like the malformed addresses: names are not looked up, only numeric
  // addresses are taken.
  for (const std::string host : {"localhost", "example.com", "", "127.0.0.1.5", "1::2::3"}) {
    connects_.clear();
    link_->Connect(host, peer_.port());
    EXPECT_TRUE(connects_.empty()) << "reported from the event loop, not from Connect";
    ASSERT_TRUE(RunUntil(io_, [&] { return !connects_.empty(); })) << host;
    EXPECT_EQ(connects_, std::vector<int>({EINVAL})) << host;
    // Puts the link back to closed for the next round without a close callback.
    link_->Close(true);
  }
  // The numeric IPv6 form starts a real connect (nothing listens there on IPv6).
  connects_.clear();
  link_->Connect("::1", peer_.port());
  ASSERT_TRUE(RunUntil(io_, [&] { return !connects_.empty(); }));
  // An error other than EINVAL shows that the address was accepted and the connect itself failed.
  EXPECT_NE(connects_[0], EINVAL);
  EXPECT_NE(connects_[0], 0);
}

TEST_F(TcpHandlerTest, ASendLargerThanOnePacketIsRefusedAndLogged) {
  ConnectToPeer();
  testsupport::LogCapture log;
  // One byte over the limit of 16384, which is also the size of the largest packet. The limit
  // itself is still accepted below.
  const std::string too_large(vantor2::SendQueue::kMaxAppend + 1, 'x');
  EXPECT_EQ(Send(too_large), -1);
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "TcpHandler::Send, FAILED. count:=16385"), 1)
      << log.Dump();
  const std::string largest(vantor2::SendQueue::kMaxAppend, 'y');
  EXPECT_EQ(Send(largest), 0);
  ASSERT_TRUE(PeerReceives(largest.size()));
  EXPECT_EQ(peer_.received(), largest);
}

TEST_F(TcpHandlerTest, ANewConnectionStartsWithACleanParser) {
  ConnectToPeer();
  const std::string packet = Packet(30, "whole");
  peer_.Send(packet.substr(0, 3));  // an unfinished packet, then the connection ends
  // Lets the link read the three bytes first. Without this wait the close might be handled before
  // they ever reach the parser.
  RunUntil(
      io_, [] { return false; }, std::chrono::milliseconds(20));
  peer_.CloseConnection();
  ASSERT_TRUE(RunUntil(io_, [&] { return !closes_.empty(); }));

  ConnectToPeer();
  peer_.Send(packet);
  ASSERT_TRUE(RunUntil(io_, [&] { return !packets_.empty(); }));
  // Had the old bytes 51 53 05 been kept, the next byte, 51, would complete the length as 0x5105
  // and the packet would not come out.
  EXPECT_EQ(packets_, std::vector<std::string>({packet}));
}

TEST_F(TcpHandlerTest, ANewConnectionStartsWithAnEmptySendQueue) {
  ConnectToPeer();
  // Queue far more than one write takes, then lose the connection before the loop runs.
  const std::string bulk = Packet(40, std::string(16000, 'q'));
  // 50 packets of 16006 bytes are about 800 KB, so much of it should still be queued when the
  // connection goes.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(Send(bulk), 0);
  peer_.CloseConnection();
  ASSERT_TRUE(RunUntil(io_, [&] { return !closes_.empty(); }));
  // Only some error is required, because a loss during sending can surface through the read or the
  // write.
  EXPECT_NE(closes_[0], 0);

  ConnectToPeer();
  const std::string fresh = Packet(41, "fresh");
  ASSERT_EQ(Send(fresh), 0);
  ASSERT_TRUE(PeerReceives(fresh.size()));
  // Compared first as a short hex text, so that a failure shows which old bytes came through. The
  // fresh packet has 11 bytes, so 16 covers it whole.
  EXPECT_EQ(vantor2_test::ToHex(peer_.received().substr(0, 16)),
            vantor2_test::ToHex(fresh.substr(0, 16)));
  EXPECT_EQ(peer_.received(), fresh);
}

TEST_F(TcpHandlerTest, TheRemoteAddressIsKnownOnlyWhileConnected) {
  EXPECT_EQ(link_->GetRomoteAddress(), "0.0.0.0");
  EXPECT_EQ(link_->GetLocalAddress(), "0.0.0.0");
  EXPECT_EQ(link_->GetRomotePort(), 0);
  // EBADF is returned as a value, since there is no open socket to set the size on yet.
  EXPECT_EQ(link_->SetSendBufferSize(65536, false), EBADF);
  ConnectToPeer();
  EXPECT_EQ(link_->GetRomoteAddress(), "127.0.0.1");
  EXPECT_EQ(link_->GetRomotePort(), peer_.port());
  EXPECT_EQ(link_->GetLocalAddress(), "127.0.0.1");
  EXPECT_EQ(link_->SetSendBufferSize(65536, true), 0);
  EXPECT_EQ(link_->SetReceiveBufferSize(1024, false), 0);  // already larger: unchanged
}

TEST_F(TcpHandlerTest, ALinkDroppedByItsOwnerLivesUntilItsLastCompletion) {
  // A weak_ptr observes the lifetime without extending it.
  std::weak_ptr<TcpHandler> watch = link_;
  link_->Connect("127.0.0.1", peer_.port());
  link_.reset();
  EXPECT_FALSE(watch.expired());  // the connect in flight holds it
  // The observers still run although link_ is null, which is why the fixture checks it before
  // comparing.
  ASSERT_TRUE(RunUntil(io_, [&] { return !connects_.empty() && peer_.accepted() == 1; }));
  EXPECT_EQ(connects_, std::vector<int>({0}));
  EXPECT_FALSE(watch.expired());  // now its read holds it
  peer_.CloseConnection();
  // End of stream completes the last read. No new one is started, so the last reference goes and
  // the link is destroyed.
  ASSERT_TRUE(RunUntil(io_, [&] { return watch.expired(); }));
  EXPECT_EQ(closes_, std::vector<int>({boost::asio::error::eof}));
  link_ = NewLink(io_);  // for the fixture's teardown
}

TEST(TcpHandlerCountTest, DestructionLogsTheLiveCountAtEveryHundred) {
  boost::asio::io_service io;
  // Links are added until the live count ends in 01, for example 101, so that the first removal
  // reaches 100 and logs, and the second reaches 99 and does not. At least two are needed: a count
  // of 1 would also satisfy the remainder, but leave nothing for the second removal.
  std::vector<TcpHandlerPtr> links;
  while (links.size() < 2 || TcpHandler::object_count() % 100 != 1) links.push_back(NewLink(io));
  const int count = TcpHandler::object_count();
  testsupport::LogCapture log;
  links.pop_back();
  EXPECT_EQ(log.Count(google::GLOG_INFO,
                      "TcpHandler destruct g_object_count:" + std::to_string(count - 1)),
            1)
      << log.Dump();
  links.pop_back();
  // Still one line in total, so the second destruction logged nothing.
  EXPECT_EQ(log.Count(google::GLOG_INFO, "TcpHandler destruct"), 1) << log.Dump();
}

}  // namespace
