// Long seeded sessions (fuzz_session.h) of every room kind through the fuzzer's run
// (fuzz_run.h), with all its checks: a crash, a sanitizer report, an escaped exception or
// money that does not add up ends the program.
//
//   soak_dispatch [--fixed I]                     the fixed sessions of every kind, or the
//                                                 I-th (0 hold'em .. 4 lottery, 5 hold'em
//                                                 with robots; ctest)
//   soak_dispatch --hours H [--requests N] [--keep DIR]
//                                                 sessions of random seeds and options of
//                                                 every kind in turn, until H hours are up
//   soak_dispatch --kind B --seed S [--requests N] [--write FILE]
//                                                 the one session of kind byte B and seed S,
//                                                 written to FILE as an input when it passed
//
// The fixed sessions must also go deep (a showdown, insurance paid, a fantasy hand, a held
// seat topped up, a time extension refused, the jackpot and a prize of it won by players, a
// player banker, lottery bets: Depth), and the first 500 requests of each, kept and
// replayed, must send exactly the same packets. Every session's input is written to DIR (the
// working directory by default) before it runs and removed once it passed: the input of a
// session that failed stays, for replay_dispatch and the corpus.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Common/Tracer.h"
#include "Common/bigpinea.pb.h"
#include "Common/dezhou.pb.h"
#include "Common/hundred.pb.h"
#include "Common/lottery.pb.h"
#include "fuzz_commands.h"
#include "fuzz_input.h"
#include "fuzz_run.h"
#include "fuzz_session.h"
#include "fuzz_site.h"
#include "fuzz_world.h"

namespace {

using namespace dispatchfuzz;

constexpr size_t kFixedRequests = 3000;
constexpr int kCoverType = 3;  // a player banker's cover is set at the table as a buy-in

struct Fixed {
  int kind_byte;  // the kind in bits 0-2, the table's options above (fuzz_openings.h)
  uint32_t seed;
};

// hold'em with insurance and a fee, Omaha with insurance, Big Pineapple with a fee at a base
// score of 2, the hundred-player room, the lottery: seeds whose sessions reach every mark of
// Depth.
const std::vector<Fixed> kFixedSessions = {
    {0 | (3 << 3), 15}, {1 | (1 << 3), 12}, {2 | (3 << 3), 65}, {3 | (2 << 3), 38}, {4, 1},
    {RobotKindChoice(kHoldem, 0), 1}};

// How far a session went into its game: what it must reach, and how often it did.
struct Mark {
  const char* what;
  uint64_t count;
};

uint64_t Count(const std::map<int, uint64_t>& counts, int key) {
  auto it = counts.find(key);
  return it == counts.end() ? 0 : it->second;
}

std::vector<Mark> Depth(const RunSummary& s) {
  // Beside the players' table, robots play in the official club's rooms.
  if (s.robots) {
    return {{"hands", Count(s.sent, proto_dezhou::NotifyStartGameDZ)},
            {"official rooms opened", s.official_rooms},
            {"robot moves", s.robot_moves},
            {"robots' gold moves", s.robot_gold_moves}};
  }
  switch (s.play_type) {
    case kHoldem:
    case kOmaha:
      return {{"hands", Count(s.sent, proto_dezhou::NotifyStartGameDZ)},
              {"showdowns", Count(s.sent, proto_dezhou::NotifyEndShowCardDZ)},
              {"insurance offers", Count(s.sent, proto_dezhou::NotifyInsuranceInfo)},
              {"insurance settlements", Count(s.sent, proto_dezhou::NotifyInsurancePayment)},
              {"time extensions refused", s.extensions_refused}};
    case kBigPineapple:
      return {{"hands settled", Count(s.sent, proto_bigpinea::NotifyEndShowCardBP)},
              {"fantasy deals", s.fantasy_deals},
              {"seats held", Count(s.sent, proto_dezhou::NotifyHangUpGame)},
              {"held seats topped up", Count(s.sent, proto_dezhou::NotifyHangUpReturn)},
              {"time extensions refused", s.extensions_refused}};
    case kHundred:
      return {{"rounds", Count(s.sent, proto_hundred::NotifyStartGameHR)},
              {"stakes booked", Count(s.money_moves, Tracer::emHundredBetting)},
              {"jackpot awards", Count(s.sent, proto_hundred::NotifyPrizeAward)},
              {"players' jackpot prizes", s.players_jackpot_prizes},
              {"player bankers' covers", Count(s.money_moves, kCoverType)}};
    default:
      return {{"rounds", Count(s.sent, proto_lottery::NotifyStartGame)},
              {"bets booked", Count(s.money_moves, Tracer::emLotteryBetting)},
              {"player bankers' covers", Count(s.money_moves, kCoverType)}};
  }
}

std::string InputPath(const std::string& folder, int kind_byte, uint32_t seed) {
  return folder + "/soak-" + std::to_string(kind_byte) + "-" + std::to_string(seed);
}

struct Session {
  FuzzInput input;  // the requests as an input, as a replay reads them
  RunSummary summary;
  double seconds = 0;
};

// Plays a session of `requests` requests, writing each to the kept input before it goes;
// the input is removed once the run passed.
Session Play(int kind_byte, uint32_t seed, size_t requests, const std::string& folder) {
  Session session;
  session.input.kind_choice = kind_byte;
  session.input.seed = seed;
  const std::string path = InputPath(folder, kind_byte, seed);
  std::ofstream kept(path, std::ios::binary);
  kept << EncodeHeader(kind_byte, seed) << std::flush;
  SessionDriver driver(kind_byte, seed);
  const auto start = std::chrono::steady_clock::now();
  session.summary = RunSession(kind_byte, seed, [&](World& world, Request* request) {
    if (session.input.requests.size() == requests) return false;
    // What a replay reads back: the pause in its steps, the command as accepted.
    const std::string bytes = EncodeRequest(driver.Next(world));
    const std::string whole = EncodeHeader(kind_byte, seed) + bytes;
    *request = DecodeInput(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(),
                           AcceptedCommands())
                   .requests.front();
    kept << bytes << std::flush;
    session.input.requests.push_back(*request);
    return true;
  });
  session.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kept.close();
  std::filesystem::remove(path);
  return session;
}

// Prints the session's figures; false when it missed a mark.
bool Print(const Session& session) {
  std::printf("play type %d, options %d, seed %u: %zu requests, %llu packets in %.1f s:",
              session.summary.play_type, session.input.kind_choice >> 3, session.input.seed,
              session.input.requests.size(),
              static_cast<unsigned long long>(session.summary.packets), session.seconds);
  bool deep = true;
  for (const Mark& mark : Depth(session.summary)) {
    std::printf(" %llu %s,", static_cast<unsigned long long>(mark.count), mark.what);
    deep = deep && mark.count > 0;
  }
  std::printf("\n");
  std::fflush(stdout);
  return deep;
}

// Plays the fixed session `fixed`; false when it missed a mark or a kept part of it replayed
// differently.
bool RunFixed(const Fixed& fixed, const std::string& folder) {
  bool passed = Print(Play(fixed.kind_byte, fixed.seed, kFixedRequests, folder));
  if (!passed) std::printf("  the session did not reach its game's depth\n");
  // A kept session replays exactly: the same packets, in the same order.
  const Session played = Play(fixed.kind_byte, fixed.seed, 500, folder);
  const RunSummary replayed = RunInput(played.input);
  if (played.summary.digest != replayed.digest || played.summary.packets != replayed.packets) {
    std::printf("  a kept session replayed differently\n");
    passed = false;
  }
  return passed;
}

int RunForHours(double hours, size_t requests, const std::string& folder) {
  std::random_device entropy;
  std::mt19937 random(entropy());
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double, std::ratio<3600>>(hours));
  // Kinds 0 to 4, then hold'em with robots (5).
  for (int kind = 0; std::chrono::steady_clock::now() < end; kind = (kind + 1) % 6) {
    const int kind_byte = kind | static_cast<int>((random() % 32) << 3);
    Print(Play(kind_byte, static_cast<uint32_t>(random()), requests, folder));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double hours = 0;
  size_t requests = kFixedRequests;
  std::string folder = ".";
  int fixed = -1;
  int kind_byte = -1;
  uint32_t seed = 0;
  std::string write;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--hours") == 0) hours = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--requests") == 0) requests = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--keep") == 0) folder = argv[i + 1];
    if (std::strcmp(argv[i], "--fixed") == 0) fixed = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--kind") == 0) kind_byte = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--write") == 0) write = argv[i + 1];
  }
  if (!FuzzSite::Ready()) return FuzzSite::NoServicesExit();
  if (kind_byte >= 0) {
    const Session session = Play(kind_byte, seed, requests, folder);
    Print(session);
    for (const auto& [cmd, count] : session.summary.sent) {
      std::printf("  %d: %llu\n", cmd, static_cast<unsigned long long>(count));
    }
    if (!write.empty()) std::ofstream(write, std::ios::binary) << EncodeInput(session.input);
    return 0;
  }
  if (hours > 0) return RunForHours(hours, requests, folder);
  bool passed = true;
  for (size_t i = 0; i < kFixedSessions.size(); ++i) {
    if (fixed < 0 || static_cast<size_t>(fixed) == i) {
      passed = RunFixed(kFixedSessions[i], folder) && passed;
    }
  }
  return passed ? 0 : 1;
}
