// Receiving on a link. A client sends windows of 64 standard packets of 70 bytes to a loopback
// echo and waits for the whole window to come back before it sends the next (pipelined), or
// sends one packet and waits for it (ping-pong). The server's reconnecting link is measured
// against a bare single-threaded asio client of the same packets, with the same echo.
//
// How the heap behaves depends on its history, so every measurement runs in a process of its
// own, forked from a parent that does nothing else. Link and bare client alternate; each
// benchmark reports the medians of both and the median of the per-round ratios.

#include <arpa/inet.h>
#include <glog/logging.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vantor2/stream.h"
#include "vantor2/tcphandler_wrapper.h"

namespace {

using Clock = std::chrono::steady_clock;
using boost::asio::ip::tcp;

constexpr int kWindow = 64;
constexpr size_t kBody = 64;  // 70-byte packets
constexpr auto kRunFor = std::chrono::milliseconds(500);
constexpr int kRounds = 5;

struct Result {
  bool ok = false;
  double packets_per_second = 0;
  double p50_us = 0;  // round trip of a whole window
  double p99_us = 0;
};

// Accepts one connection on 127.0.0.1 and writes back whatever it reads, on a thread.
class EchoServer {
 public:
  EchoServer() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listen_, 1);
    getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~EchoServer() {
    shutdown(listen_, SHUT_RDWR);  // wakes an accept still waiting
    thread_.join();
    close(listen_);
  }
  unsigned short port() const { return port_; }

 private:
  void Serve() {
    const int fd = accept(listen_, nullptr, nullptr);
    if (fd < 0) return;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t n = read(fd, buffer.data(), buffer.size());
      if (n <= 0) break;
      for (ssize_t sent = 0; sent < n;) {
        const ssize_t w = write(fd, buffer.data() + sent, n - sent);
        if (w <= 0) break;
        sent += w;
      }
    }
    close(fd);
  }

  int listen_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
};

// Counts the packets of the current window and times the windows until the run is over.
class Meter {
 public:
  explicit Meter(int window) : window_(window) { trips_.reserve(1 << 20); }

  void Start() { start_ = Clock::now(); }
  void WindowSent() {
    sent_at_ = Clock::now();
    in_window_ = 0;
  }
  // Counts one packet; true when it completes the window.
  bool Received() {
    ++packets_;
    if (++in_window_ < window_) return false;
    end_ = Clock::now();
    trips_.push_back(end_ - sent_at_);
    return true;
  }
  bool Over() const { return end_ - start_ >= kRunFor; }

  Result Report() {
    Result result;
    if (trips_.empty()) return result;
    std::sort(trips_.begin(), trips_.end());
    const auto us = [](Clock::duration d) {
      return std::chrono::duration<double, std::micro>(d).count();
    };
    result.ok = true;
    result.packets_per_second = packets_ / std::chrono::duration<double>(end_ - start_).count();
    result.p50_us = us(trips_[trips_.size() / 2]);
    result.p99_us = us(trips_[trips_.size() * 99 / 100]);
    return result;
  }

 private:
  const int window_;
  int in_window_ = 0;
  long packets_ = 0;
  Clock::time_point start_, sent_at_, end_;
  std::vector<Clock::duration> trips_;
};

vantor2::Stream OnePacket() {
  vantor2::Stream packet(100);
  const std::string body(kBody, 'p');
  packet.Write(body.data(), body.size());
  packet.End();
  return packet;
}

// The server's way: a TcpHanlderWrapper, one SendTo per packet, packets to a message handler.
Result LinkClient(int window) {
  EchoServer echo;
  boost::asio::io_service io;
  vantor2::TcpHanlderWrapper link(io, vantor2::BIN_FORMAT_PARSER);
  const vantor2::Stream packet = OnePacket();
  Meter meter(window);
  auto send_window = [&] {
    meter.WindowSent();
    for (int i = 0; i < window; ++i) link.SendTo(packet.GetNativeStream());
  };
  link.RegisterMessageHandler([&](vantor2::TcpHandler*, vantor2::NativeStreamPtr) {
    if (!meter.Received()) return;
    if (meter.Over()) {
      io.stop();
    } else {
      send_window();
    }
  });
  link.RegisterConnectHandler([&](vantor2::TcpHandler*, int error) {
    if (error != 0) return io.stop();
    meter.Start();
    send_window();
  });
  link.Connect("127.0.0.1", echo.port());
  io.run();
  return meter.Report();
}

// The floor: one asio socket, a window written at once, headers read in place.
Result BareClient(int window) {
  EchoServer echo;
  boost::asio::io_service io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), echo.port()));
  socket.set_option(tcp::no_delay(true));
  const vantor2::Stream packet = OnePacket();
  const vantor2::NativeStream& one = packet.GetNativeStream();
  std::string wire;
  for (int i = 0; i < window; ++i) wire.append(one.buffer_, one.GetSize());
  std::vector<char> buffer(1 << 16);
  size_t have = 0;  // bytes in buffer, a partial packet at most after parsing
  Meter meter(window);
  auto send_window = [&] {
    meter.WindowSent();
    boost::asio::async_write(socket, boost::asio::buffer(wire),
                             [](const boost::system::error_code&, size_t) {});
  };
  std::function<void()> read = [&] {
    socket.async_read_some(
        boost::asio::buffer(buffer.data() + have, buffer.size() - have),
        [&](const boost::system::error_code& error, size_t bytes) {
          if (error) return io.stop();
          have += bytes;
          size_t pos = 0;
          while (have - pos >= vantor2::Stream::PACKET_HEADER_SIZE) {
            uint16_t body = 0;
            std::memcpy(&body, buffer.data() + pos + 2, sizeof(body));
            if (have - pos < vantor2::Stream::PACKET_HEADER_SIZE + body) break;
            pos += vantor2::Stream::PACKET_HEADER_SIZE + body;
            if (!meter.Received()) continue;
            if (meter.Over()) return io.stop();
            send_window();
          }
          std::memmove(buffer.data(), buffer.data() + pos, have - pos);
          have -= pos;
          read();
        });
  };
  meter.Start();
  send_window();
  read();
  io.run();
  return meter.Report();
}

// Runs `client` in a fresh child process and returns what it measured.
Result InChild(Result (*client)(int), int window) {
  int fds[2];
  if (pipe(fds) != 0) return Result();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    FLAGS_minloglevel = google::GLOG_WARNING;
    const Result result = client(window);
    const ssize_t written = write(fds[1], &result, sizeof(result));
    _exit(written == sizeof(result) ? 0 : 1);
  }
  close(fds[1]);
  Result result;
  const bool got = pid > 0 && read(fds[0], &result, sizeof(result)) == sizeof(result);
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return got ? result : Result();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Alternates link and bare client for kRounds rounds and reports `figure` of both.
void Compare(benchmark::State& state, int window, double Result::*figure, const char* name) {
  for (auto _ : state) {
    const auto start = Clock::now();
    std::vector<double> link, bare, ratio;
    for (int round = 0; round < kRounds; ++round) {
      const Result l = InChild(LinkClient, window);
      const Result b = InChild(BareClient, window);
      if (!l.ok || !b.ok) return state.SkipWithError("a client measured nothing");
      link.push_back(l.*figure);
      bare.push_back(b.*figure);
      ratio.push_back(l.*figure / b.*figure);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.counters[std::string("link_") + name] = Median(link);
    state.counters[std::string("bare_") + name] = Median(bare);
    state.counters["link_to_bare"] = Median(ratio);
  }
}

// Target: the link receives at least 0.8 of the bare client's packets per second.
void BM_PipelinedWindows(benchmark::State& state) {
  Compare(state, kWindow, &Result::packets_per_second, "pps");
}
BENCHMARK(BM_PipelinedWindows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Target: the link's 99th percentile round trip within 1.2 times the bare client's.
void BM_PingPongP99(benchmark::State& state) { Compare(state, 1, &Result::p99_us, "p99_us"); }
BENCHMARK(BM_PingPongP99)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PingPongP50(benchmark::State& state) { Compare(state, 1, &Result::p50_us, "p50_us"); }
BENCHMARK(BM_PingPongP50)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
