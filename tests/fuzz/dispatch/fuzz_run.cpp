/*
 * Plays one session from start to summary. RunSession builds the world, opens its table, then
 * draws requests from a callback until that returns false; each is delivered after its pause and
 * followed by a money check. The server is then stopped and drained, and the final checks run
 * before the summary is gathered from the world's view and ledger. RunInput is the same run fed
 * from a fixed list.
 */
#include "fuzz_run.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "fuzz_await.h"
#include "fuzz_checks.h"
#include "fuzz_openings.h"
#include "fuzz_shapes.h"
#include "fuzz_world.h"

namespace dispatchfuzz {
namespace {

// The order is part of the input format: the kind byte indexes this list, so reordering it changes
// what stored inputs play.
constexpr int kKinds[] = {kHoldem, kOmaha, kBigPineapple, kHundred, kLottery};
// Bits 0 to 2 of the kind byte of a hold'em world with robots; the next value is Omaha's. No
// input kept before robots came has either.
constexpr int kRobotHoldem = 5;
// Simulated time the stopped server is given to close every room: the running hand or round
// runs out on its timers, through a creator's pause (10 minutes) and every seat's turn.
constexpr int kDrainSeconds = 30 * 60;

void Deliver(World& world, const Request& request) {
  if (request.sender == Sender::kClock) return;  // the time it lets pass is all it does
  // Stays -1 for a request from the server; a player's index is 0 or more.
  int sender = -1;
  if (request.sender == Sender::kPlayer) {
    sender = request.player;
  } else if (request.sender == Sender::kOwner) {
    sender = world.TableOwner();
    // With no owner to be found, the request's own player sends it, so it is not mistaken for one
    // from the server.
    if (sender < 0) sender = request.player;
  } else if (request.sender == Sender::kAwaited) {
    sender = AwaitedPlayer(world, request.player);
    if (sender < 0) sender = request.player;
  }
  const std::string body =
      request.shaped ? ShapeBody(world, sender, request.command, request.body) : request.body;
  if (sender < 0) {
    world.DeliverFromServer(request.gateway, request.command, body);
  } else {
    world.Deliver(sender, request.command, body);
  }
}

}  // namespace

int KindOfInput(int kind_choice) {
  if (const char* fixed = std::getenv("VANTOR_FUZZ_PLAY_TYPE")) {
    const int play_type = std::atoi(fixed);
    for (int kind : kKinds) {
      if (kind == play_type) return kind;
    }
  }
  // Values past the list wrap round: 5 gives hold'em, 6 Omaha and 7 Big Pineapple. A fixed play
  // type that is not in the list falls through to here.
  return kKinds[(kind_choice & 7) % (sizeof(kKinds) / sizeof(kKinds[0]))];
}

bool RobotsInInput(int kind_choice) {
  const char* asked = std::getenv("VANTOR_FUZZ_ROBOTS");
  const int kind = KindOfInput(kind_choice);
  if (kind != kHoldem && kind != kOmaha) return false;
  return (asked != nullptr && std::atoi(asked) == 1) || (kind_choice & 7) == kRobotHoldem ||
         (kind_choice & 7) == kRobotHoldem + 1;
}

// The inverse of the decoding above: Omaha with options 2 gives 22, whose low three bits are 6 and
// whose upper bits are 2.
int RobotKindChoice(int play_type, int options) {
  return (options << 3) | (play_type == kOmaha ? kRobotHoldem + 1 : kRobotHoldem);
}

RunSummary RunSession(int kind_choice, uint32_t seed,
                      const std::function<bool(World&, Request*)>& next) {
  WatchTheDispatchGuard();
  const TableChoice choice = TableChoiceOf(kind_choice >> 3);
  World world(KindOfInput(kind_choice), seed, LotteryFixedCards(choice, seed), World::kStart,
              RobotsInInput(kind_choice));
  // Built before the tables open, so that it is already there when the opening's buy-ins move
  // money.
  MoneyWatch money(world);
  OpenTables(world, choice);
  size_t requests = 0;
  // One Request object serves the whole loop, so a callback that leaves a field unset passes on
  // the previous request's value.
  for (Request request; next(world, &request); ++requests) {
    // Time moves before the sender is worked out: if a turn runs out during the pause, an awaited
    // request goes to whoever is awaited afterwards.
    world.Advance(request.pause_ms);
    Deliver(world, request);
    money.CheckRequest(world);
  }
  const bool drained = world.StopAndDrain(kDrainSeconds);
  if (std::getenv("VANTOR_FUZZ_LOG") != nullptr) {
    std::fprintf(stderr,
                 "dispatch fuzzer: play type %d, seed %u, %zu requests over %lld simulated "
                 "seconds, %d rooms open after the stop\n",
                 world.play_type(), seed, requests, world.elapsed_ms() / 1000, world.OpenRooms());
  }
  // Comes after the log line, so a run that aborts here has already reported its seed and request
  // count.
  money.CheckDrained(world, drained);
  // Every room closed: a robot not back in the pool was lost by its room.
  if (drained && world.RobotsOut() != 0) {
    std::fprintf(stderr, "dispatch fuzzer: %zu robots not back in the pool after the stop\n",
                 world.RobotsOut());
    std::abort();
  }
  RunSummary summary;
  summary.play_type = world.play_type();
  summary.packets = world.view().packets();
  summary.digest = world.view().digest();
  summary.sent = world.view().sent();
  summary.fantasy_deals = world.view().fantasy_deals();
  summary.extensions_refused = world.view().extensions_refused();
  summary.robots = RobotsInInput(kind_choice);
  summary.robot_moves = world.robot_moves();
  summary.official_rooms = world.official_rooms_opened();
  summary.players_jackpot_prizes = world.view().players_jackpot_prizes();
  const std::set<int> robots(world.robots().begin(), world.robots().end());
  for (const roomtest::Ledger::Call& call : world.ledger().calls()) {
    // Changes that were not applied are left out, as are ledger calls other than fund and gold.
    if (!call.applied || (call.op != "fund" && call.op != "gold")) continue;
    if (robots.count(call.mid) != 0) {
      ++summary.robot_gold_moves;
    } else {
      ++summary.money_moves[call.type];
    }
  }
  return summary;
}

RunSummary RunInput(const FuzzInput& input) {
  size_t at = 0;
  return RunSession(input.kind_choice, input.seed, [&input, &at](World&, Request* request) {
    if (at == input.requests.size()) return false;
    *request = input.requests[at++];
    return true;
  });
}

}  // namespace dispatchfuzz
