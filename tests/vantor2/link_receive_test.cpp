// The receive path of a link once warm: packets are cut and handed on without a heap allocation,
// however many arrive in one read. The far end is a plain socket written from the test's thread,
// so that every allocation the thread makes is the link's.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "allocation_count.h"
#include "packet_bytes.h"
#include "vantor2/stream.h"
#include "vantor2/tcp_handler.h"

namespace {

using Clock = std::chrono::steady_clock;

class LinkReceiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener_, 1), 0);
    ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);

    link_ = std::make_shared<vantor2::TcpHandler>(
        io_, vantor2::ProtocolParserInterface::CreateObject(vantor2::BIN_FORMAT_PARSER));
    link_->SetMessageObserver([this](vantor2::TcpHandler*, vantor2::NativeStreamPtr packet) {
      ++received_;
      bytes_ += packet->GetSize();
    });
    link_->Connect("127.0.0.1", ntohs(address.sin_port));
    peer_ = accept(listener_, nullptr, nullptr);
    ASSERT_GE(peer_, 0);
  }
  void TearDown() override {
    link_->Close(true);
    if (peer_ >= 0) close(peer_);
    close(listener_);
  }

  // Writes `wire` from the far end and runs the loop until `packets` have been handed on.
  bool Deliver(const std::string& wire, long packets) {
    received_ = 0;
    if (write(peer_, wire.data(), wire.size()) != static_cast<ssize_t>(wire.size())) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (received_ < packets && Clock::now() < deadline) {
      io_.run_one_for(std::chrono::milliseconds(10));
    }
    return received_ == packets;
  }

  boost::asio::io_service io_;
  int listener_ = -1;
  int peer_ = -1;
  vantor2::TcpHandlerPtr link_;
  long received_ = 0;
  size_t bytes_ = 0;
};

std::string Window(int packets, size_t body) {
  vantor2::Stream packet(7);
  const std::string fill(body, 'w');
  packet.Write(fill.data(), fill.size());
  packet.End();
  std::string wire;
  for (int i = 0; i < packets; ++i) wire += vantor2_test::Bytes(packet.GetNativeStream());
  return wire;
}

TEST_F(LinkReceiveTest, AWarmLinkAllocatesNothingPerPacket) {
  if (!vantor2_test::kAllocationsCounted) GTEST_SKIP() << "this build counts no allocations";
  struct Case {
    int packets;
    size_t body;
  } cases[] = {
      {64, 64},    // a window of small requests
      {2000, 0},   // bare headers, many reads' worth
      {3, 16000},  // packets split across reads
  };
  for (const Case& c : cases) {
    const std::string wire = Window(c.packets, c.body);
    ASSERT_TRUE(Deliver(wire, c.packets));  // warms the pool and the loop's handler memory
    ASSERT_TRUE(Deliver(wire, c.packets));
    const long before = vantor2_test::ThreadAllocations();
    bytes_ = 0;
    ASSERT_TRUE(Deliver(wire, c.packets)) << c.packets << " packets";
    EXPECT_EQ(vantor2_test::ThreadAllocations() - before, 0) << c.packets << " packets";
    EXPECT_EQ(bytes_, wire.size());
  }
}

}  // namespace
