// Throughput of one link's send queue: many small packets sent back to back over loopback to a
// peer that reads and discards, all on one event loop as in the server.

#include <benchmark/benchmark.h>

#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "vantor2/parser.h"
#include "vantor2/stream.h"
#include "vantor2/tcp_handler.h"

namespace {

using boost::asio::ip::tcp;

// Accepts one connection and counts the bytes it reads.
class DiscardingPeer {
 public:
  explicit DiscardingPeer(boost::asio::io_service& io)
      : acceptor_(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)), socket_(io) {
    acceptor_.async_accept(socket_, [this](boost::system::error_code error) {
      if (!error) Read();
    });
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  size_t received() const { return received_; }

 private:
  void Read() {
    socket_.async_read_some(boost::asio::buffer(buffer_),
                            [this](boost::system::error_code error, size_t bytes) {
                              received_ += bytes;
                              if (!error) Read();
                            });
  }
  tcp::acceptor acceptor_;
  tcp::socket socket_;
  char buffer_[65536];
  size_t received_ = 0;
};

// Sends state.range(0) packets of state.range(1) body bytes per iteration and runs the loop
// until the peer has them all.
void BM_SendSmallPackets(benchmark::State& state) {
  const int packets = static_cast<int>(state.range(0));
  boost::asio::io_service io;
  DiscardingPeer peer(io);
  auto link = std::make_shared<vantor2::TcpHandler>(
      io, vantor2::ProtocolParserInterface::CreateObject(vantor2::BIN_FORMAT_PARSER));
  link->Connect("127.0.0.1", peer.port());
  while (link->status() != vantor2::CONNECTED) io.run_one();

  vantor2::Stream packet(100);
  const std::string body(static_cast<size_t>(state.range(1)), 'x');
  packet.Write(body.data(), body.size());
  packet.End();
  const size_t size = packet.GetNativeStream().GetSize();

  size_t expected = 0;
  for (auto _ : state) {
    for (int i = 0; i < packets; ++i) link->Send(packet.GetNativeStream());
    expected += size * packets;
    while (peer.received() < expected) io.run_one();
  }
  state.SetItemsProcessed(state.iterations() * packets);
  state.SetBytesProcessed(static_cast<int64_t>(expected));
  link->Close(true);
  io.poll();
}
BENCHMARK(BM_SendSmallPackets)
    ->Args({1000, 50})
    ->Args({4000, 50})
    ->Args({1000, 200})
    ->Args({100, 1000});

}  // namespace
