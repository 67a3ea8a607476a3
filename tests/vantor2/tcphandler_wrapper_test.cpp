// The reconnecting link against a real loopback peer on the test's event loop.

#include "vantor2/tcphandler_wrapper.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "loopback_peer.h"
#include "packet_bytes.h"
#include "support/log_capture.h"
#include "support/port_lease.h"
#include "vantor2/stream.h"

namespace {

using vantor2::TcpHandler;
using vantor2::TcpHanlderWrapper;
using vantor2_test::LoopbackPeer;
using vantor2_test::RunUntil;

// The body is one four-byte int, so each packet has 10 bytes, the size the tests wait for at the
// peer.
vantor2::Stream Packet(int16_t cmd) {
  vantor2::Stream packet(cmd);
  packet.Write(static_cast<int>(cmd) * 1000);
  packet.End();
  return packet;
}

// An owner that records what its wrapper tells it.
class TcpHanlderWrapperTest : public ::testing::Test {
 protected:
  TcpHanlderWrapperTest()
      : wrapper_(std::make_unique<TcpHanlderWrapper>(io_, vantor2::BIN_FORMAT_PARSER)) {
    // With no delay a retry is due at once, so tests of reconnection need not wait. Tests that
    // need a delay set their own.
    wrapper_->set_reconnect_time(0);
    wrapper_->RegisterConnectHandler([this](TcpHandler*, int error) {
      connects_.push_back(error);
      if (on_connect_) on_connect_();
    });
    wrapper_->RegisterCloseHandler([this](TcpHandler*, int error) {
      closes_.push_back(error);
      if (on_close_) on_close_();
    });
  }
  // Not part of the constructor because the moment matters: it has to be called before the first
  // Connect() to have an effect, and one test calls it late on purpose.
  void ReceivePackets() {
    wrapper_->RegisterMessageHandler([this](TcpHandler*, vantor2::NativeStreamPtr packet) {
      packets_.push_back(vantor2::Stream(packet).GetCmd());
    });
  }
  // Counts successful connects since the start of the test, so refused attempts don't matter and a
  // reconnect is waited for with 2. The link must also be up now, not just have been up once.
  bool ConnectedTimes(size_t n) {
    return RunUntil(io_, [&] {
      size_t connected = 0;
      for (int error : connects_) connected += error == 0;
      return connected == n && wrapper_->GetTcpHandler()->status() == vantor2::CONNECTED;
    });
  }

  // Declared before wrapper_, so the loop outlives the wrapper that uses it.
  boost::asio::io_service io_;
  std::unique_ptr<TcpHanlderWrapper> wrapper_;
  std::vector<int> connects_;
  std::vector<int> closes_;
  std::vector<int16_t> packets_;
  std::function<void()> on_connect_;  // extra work of the owner's callbacks
  std::function<void()> on_close_;
};

TEST_F(TcpHanlderWrapperTest, BeforeTheFirstConnectThereIsNoLink) {
  // The link is created by the first connect. Until then SendTo() fails with -1 and Close() does
  // nothing, without a callback.
  EXPECT_EQ(wrapper_->SendTo(Packet(1).GetNativeStream()), -1);
  EXPECT_EQ(wrapper_->GetTcpHandler(), nullptr);
  wrapper_->Close();
  EXPECT_TRUE(closes_.empty());
}

TEST_F(TcpHanlderWrapperTest, RetriesARefusedPortAfterTheDelayAndConnectsOnceItOpens) {
  const testsupport::PortLease port;  // nobody listens there until the peer below
  wrapper_->set_reconnect_time(1);
  wrapper_->Connect("127.0.0.1", port.port());
  // Kept to check later that the retries reuse this link instead of creating new ones.
  TcpHandler* link = wrapper_->GetTcpHandler();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(wrapper_->SendTo(Packet(1).GetNativeStream()), -1);  // still connecting

  // Each refusal is a connect callback with the error, then a close callback with 0.
  ASSERT_TRUE(RunUntil(io_, [&] { return connects_.size() == 2; }));
  EXPECT_EQ(connects_, std::vector<int>({ECONNREFUSED, ECONNREFUSED}));
  EXPECT_EQ(closes_, std::vector<int>({0, 0}));

  // Starts listening on the port that refused so far. Connect() is not called again, so success
  // can only come from the wrapper's own retry.
  LoopbackPeer peer(io_, port.port());
  ASSERT_TRUE(ConnectedTimes(1));
  EXPECT_TRUE(RunUntil(io_, [&] { return peer.accepted() == 1; }));
  EXPECT_EQ(wrapper_->GetTcpHandler(), link);  // one link for every attempt
  const vantor2::Stream packet = Packet(7);
  EXPECT_EQ(wrapper_->SendTo(packet.GetNativeStream()), 0);
  ASSERT_TRUE(RunUntil(io_, [&] { return peer.received().size() == 10; }));
  EXPECT_EQ(peer.received(), vantor2_test::Bytes(packet.GetNativeStream()));
}

TEST_F(TcpHanlderWrapperTest, ALostConnectionIsReportedAndReestablished) {
  ReceivePackets();
  LoopbackPeer peer(io_);
  wrapper_->Connect("127.0.0.1", peer.port());
  ASSERT_TRUE(ConnectedTimes(1));
  // The peer needs its end of the connection before it can close it.
  ASSERT_TRUE(RunUntil(io_, [&] { return peer.accepted() == 1; }));
  peer.CloseConnection();
  // The second accept comes without another Connect() from the test.
  ASSERT_TRUE(RunUntil(io_, [&] { return peer.accepted() == 2; }));
  ASSERT_TRUE(ConnectedTimes(2));
  EXPECT_EQ(closes_, std::vector<int>({boost::asio::error::eof}));

  // Shows that the message handler still works on the new connection, although it was registered
  // only once.
  peer.Send(vantor2_test::Bytes(Packet(9).GetNativeStream()));
  ASSERT_TRUE(RunUntil(io_, [&] { return !packets_.empty(); }));
  EXPECT_EQ(packets_, std::vector<int16_t>({9}));
}

TEST_F(TcpHanlderWrapperTest, CloseReportsZeroAndReconnects) {
  LoopbackPeer peer(io_);
  wrapper_->Connect("127.0.0.1", peer.port());
  ASSERT_TRUE(ConnectedTimes(1));
  wrapper_->Close();
  // Reported directly from Close(), before the loop runs. The wrapper then treats the close like a
  // loss and connects again.
  EXPECT_EQ(closes_, std::vector<int>({0}));
  EXPECT_EQ(wrapper_->SendTo(Packet(1).GetNativeStream()), -1);
  ASSERT_TRUE(ConnectedTimes(2));
  EXPECT_TRUE(RunUntil(io_, [&] { return peer.accepted() == 2; }));
}

TEST_F(TcpHanlderWrapperTest, AMessageHandlerRegisteredAfterTheFirstConnectNeverHearsPackets) {
  LoopbackPeer peer(io_);
  wrapper_->Connect("127.0.0.1", peer.port());
  // Too late, although the connection is not up yet: what counts is the order relative to the call
  // of Connect().
  ReceivePackets();
  ASSERT_TRUE(ConnectedTimes(1));
  ASSERT_TRUE(RunUntil(io_, [&] { return peer.accepted() == 1; }));
  testsupport::LogCapture log;
  peer.Send(vantor2_test::Bytes(Packet(5).GetNativeStream()));
  // The log line shows that the packet did arrive and was dropped. An empty packets_ alone would
  // not prove that.
  ASSERT_TRUE(RunUntil(io_, [&] {
    return log.Count(google::GLOG_ERROR, "no message observer, packet dropped. cmd:=5") == 1;
  }));
  EXPECT_TRUE(packets_.empty());
  EXPECT_EQ(wrapper_->GetTcpHandler()->status(), vantor2::CONNECTED);  // the link goes on
}

TEST_F(TcpHanlderWrapperTest, ABlockingConnectReportsItsResultAndArmsNoRetry) {
  const testsupport::PortLease closed_port;
  // The result is the return value itself, and the test does not run the loop for it.
  EXPECT_EQ(wrapper_->AyncConnect("127.0.0.1", closed_port.port()), ECONNREFUSED);
  // A failed blocking connect leaves the link in NORMAL, not CLOSED, and the same wrapper can try
  // again.
  EXPECT_EQ(wrapper_->GetTcpHandler()->status(), vantor2::NORMAL);
  // The retry delay is 0 here, so a retry armed by mistake would fire within these 50 ms and show
  // up in the callbacks.
  RunUntil(
      io_, [] { return false; }, std::chrono::milliseconds(50));
  EXPECT_TRUE(connects_.empty());
  EXPECT_TRUE(closes_.empty());

  LoopbackPeer peer(io_);
  EXPECT_EQ(wrapper_->AyncConnect("127.0.0.1", peer.port()), 0);
  EXPECT_EQ(wrapper_->GetTcpHandler()->status(), vantor2::CONNECTED);
  const vantor2::Stream packet = Packet(3);
  EXPECT_EQ(wrapper_->SendTo(packet.GetNativeStream()), 0);
  ASSERT_TRUE(RunUntil(io_, [&] { return peer.received().size() == 10; }));
  EXPECT_TRUE(connects_.empty());  // a blocking connect tells no callback
}

// The wrapper goes away at awkward moments; nothing may complete into it afterwards (the
// sanitizer build proves no freed memory is touched).
TEST_F(TcpHanlderWrapperTest, DestroyingTheWrapperLeavesNothingToCompleteIntoIt) {
  enum class When { kConnectInFlight, kInConnectCallback, kInCloseCallback, kReconnectPending };
  // Taken while the fixture's wrapper has no link yet, so each round must bring the count back to
  // exactly this value.
  const int links_before = TcpHandler::object_count();
  for (When when : {When::kConnectInFlight, When::kInConnectCallback, When::kInCloseCallback,
                    When::kReconnectPending}) {
    wrapper_ = std::make_unique<TcpHanlderWrapper>(io_, vantor2::BIN_FORMAT_PARSER);
    int callbacks = 0;
    // These lambdas refer to locals of this round, so the wrapper has to be gone before the round
    // ends. The wait for a null wrapper_ below makes sure of that.
    wrapper_->RegisterConnectHandler([&](TcpHandler*, int) {
      ++callbacks;
      // Destroys the wrapper while its own handler is running. The close callback that normally
      // follows must then not come.
      if (when == When::kInConnectCallback) wrapper_.reset();
    });
    wrapper_->RegisterCloseHandler([&](TcpHandler*, int) {
      ++callbacks;
      if (when == When::kInCloseCallback) wrapper_.reset();
    });
    // A delay of 0 makes the timer due right when the wrapper is destroyed. In the other rounds
    // the longer delay keeps a retry from mixing in.
    wrapper_->set_reconnect_time(when == When::kReconnectPending ? 0 : 1);
    const testsupport::PortLease closed_port;
    wrapper_->Connect("127.0.0.1", closed_port.port());
    if (when == When::kConnectInFlight) wrapper_.reset();
    if (when == When::kReconnectPending) {
      // One refused attempt makes two callbacks, connect and then close, after which the
      // reconnection is pending.
      ASSERT_TRUE(RunUntil(io_, [&] { return callbacks == 2; }));
      wrapper_.reset();  // the reconnection timer is due at once
    }
    // Already true for the two cases reset above. The other two need the loop to run until their
    // callback resets the wrapper.
    ASSERT_TRUE(RunUntil(io_, [&] { return wrapper_ == nullptr; }));
    // By now 0, 1, 2 and 2 callbacks are expected in the order of the cases. The 20 ms that follow
    // must add none.
    const int seen = callbacks;
    RunUntil(
        io_, [] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(callbacks, seen) << static_cast<int>(when);
    // The links must be gone as well: once cancelled operations have completed in the loop,
    // nothing may hold one any more.
    EXPECT_EQ(TcpHandler::object_count(), links_before) << static_cast<int>(when);
  }
}

}  // namespace
