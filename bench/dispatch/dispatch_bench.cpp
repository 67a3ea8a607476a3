// Request dispatch through the whole server program. The stand-in gateway sends a client's room
// query on a room that does not exist through one link to a running server process, which
// parses, dispatches and answers it; the floor is a bare asio echo peer on a link of its own
// stand-in, which writes the same packets straight back. The echo runs on a thread of this
// process (Echo) and in a child process of its own (EchoProcess), as the server does: on a busy
// machine a process waits for a processor more often than a thread woken by its own process,
// so the server's own share is what it adds to the process echo. Ping-pong (one packet in
// flight) and pipelined (bursts of 256): packets/s (items_per_second) and the round trip's p50
// and p99 in microseconds, measured from the send to the stand-in's arrival stamp. Needs the
// private services (scripts/services start) and the built test server.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/envelope.h"
#include "Common/game_client.pb.h"
#include "e2esupport/server_rig.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kPlayer = 990001;
constexpr int kMissingRoom = 1;
constexpr int kBurst = 256;

// Registers with a stand-in as server `sid`, then writes every byte it reads straight back on
// a thread of its own: the cheapest peer a link can have.
class EchoPeer {
 public:
  EchoPeer(int port, int sid) : socket_(ios_) {
    using Tcp = boost::asio::ip::tcp;
    socket_.connect(Tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                  static_cast<unsigned short>(port)));
    socket_.set_option(Tcp::no_delay(true));
    proto::CProtoReqServerRegist regist;
    regist.set_game_type(23);
    vantor2::Stream packet;
    envelope::Pack(proto::ReqServerRegist, envelope::GatewayHead(sid), &regist, &packet);
    const vantor2::NativeStream& native = packet.GetNativeStream();
    boost::asio::write(socket_, boost::asio::buffer(native.buffer_, native.GetSize()));
    Read();
    thread_ = std::thread([this] { ios_.run(); });
  }
  ~EchoPeer() {
    ios_.stop();
    thread_.join();
  }

 private:
  void Read() {
    socket_.async_read_some(boost::asio::buffer(buffer_),
                            [this](const boost::system::error_code& error, size_t size) {
                              if (error) return;
                              boost::asio::async_write(
                                  socket_, boost::asio::buffer(buffer_, size),
                                  [this](const boost::system::error_code& failed, size_t) {
                                    if (!failed) Read();
                                  });
                            });
  }

  boost::asio::io_service ios_;
  boost::asio::ip::tcp::socket socket_;
  char buffer_[64 * 1024];
  std::thread thread_;
};

// One peer behind one stand-in link, and the command whose arrivals answer the requests.
class Rig {
 public:
  virtual ~Rig() = default;
  virtual standin::StandInGateway& gateway() = 0;
  int answer_cmd = 0;
  std::string error;
};

// The test server as a child process, on the private services.
class ProgramRig : public Rig {
 public:
  ProgramRig() : server_(e2e::ServerRig::Options()) {
    answer_cmd = proto::RspQueryRoomInfo;
    error = server_.error();
  }
  standin::StandInGateway& gateway() override { return server_.gateway(); }

 private:
  e2e::ServerRig server_;
};

// The echo peer behind a stand-in of its own, which is not listed, so no server joins it; on a
// thread of this process, or in a child process (`own_process`).
class EchoRig : public Rig {
 public:
  explicit EchoRig(bool own_process) {
    answer_cmd = proto::ReqQueryRoomInfo;
    if (!gateway_.Start(0, &error)) return;
    if (!own_process) {
      peer_ = std::make_unique<EchoPeer>(gateway_.port(), 1);
    } else if ((child_ = fork()) == 0) {
      // None of the parent's sockets stays open here, so the closes of the parent are seen.
      close_range(3, ~0U, 0);
      EchoPeer peer(gateway_.port(), 1);
      for (;;) pause();  // until the parent's SIGTERM
    } else if (child_ < 0) {
      error = "fork failed";
      return;
    }
    if (!gateway_.WaitFor([&] { return !gateway_.Registrations().empty(); })) {
      error = "the echo peer did not register";
    }
  }
  ~EchoRig() override {
    if (child_ <= 0) return;
    kill(child_, SIGTERM);
    waitpid(child_, nullptr, 0);
  }
  standin::StandInGateway& gateway() override { return gateway_; }

 private:
  standin::StandInGateway gateway_;
  std::unique_ptr<EchoPeer> peer_;
  pid_t child_ = -1;
};

Rig& TheServer() {
  static ProgramRig rig;
  return rig;
}

Rig& TheEcho() {
  static EchoRig rig(false);
  return rig;
}

Rig& TheEchoProcess() {
  static EchoRig rig(true);
  return rig;
}

// Sends bursts of `burst` queries and waits for every answer before the next burst; the round
// trip of a packet runs from its burst's send to its own arrival.
void Run(benchmark::State& state, Rig& rig, int burst) {
  if (!rig.error.empty()) {
    state.SkipWithError(rig.error.c_str());
    return;
  }
  standin::StandInGateway& gateway = rig.gateway();
  proto::CProtoReqQueryRoomInfo query;
  query.set_m_room_id(kMissingRoom);
  gateway.CountArrivals(rig.answer_cmd);
  std::vector<Clock::time_point> sends;
  for (auto _ : state) {
    const Clock::time_point sent = Clock::now();
    if (gateway.SendCopies(common::emEpType_Client, kPlayer, proto::ReqQueryRoomInfo, &query,
                           burst) != burst) {
      state.SkipWithError("not exactly one link to send on");
      break;
    }
    sends.insert(sends.end(), burst, sent);
    if (!gateway.WaitForArrivals(sends.size(), milliseconds(5000))) {
      state.SkipWithError("answers missing");
      break;
    }
  }
  const std::vector<Clock::time_point> arrivals = gateway.Arrivals();
  gateway.CountArrivals(-1);
  std::vector<double> trips;
  for (size_t i = 0; i < sends.size() && i < arrivals.size(); ++i) {
    trips.push_back(std::chrono::duration<double, std::micro>(arrivals[i] - sends[i]).count());
  }
  state.SetItemsProcessed(static_cast<int64_t>(trips.size()));
  state.counters["p50_us"] = e2e::Percentile(trips, 0.50);
  state.counters["p99_us"] = e2e::Percentile(trips, 0.99);
}

void BM_ServerPingPong(benchmark::State& state) { Run(state, TheServer(), 1); }
void BM_EchoPingPong(benchmark::State& state) { Run(state, TheEcho(), 1); }
void BM_EchoProcessPingPong(benchmark::State& state) { Run(state, TheEchoProcess(), 1); }
void BM_ServerPipelined(benchmark::State& state) { Run(state, TheServer(), kBurst); }
void BM_EchoPipelined(benchmark::State& state) { Run(state, TheEcho(), kBurst); }
void BM_EchoProcessPipelined(benchmark::State& state) { Run(state, TheEchoProcess(), kBurst); }

BENCHMARK(BM_ServerPingPong)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EchoPingPong)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EchoProcessPingPong)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ServerPipelined)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EchoPipelined)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EchoProcessPipelined)->UseRealTime()->MinTime(2.0);

}  // namespace
