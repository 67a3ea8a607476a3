#include "fuzz_checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_world.h"
#include "src/DispatchGuard.h"

namespace dispatchfuzz {
namespace {

fund_type ClubFunds(World& world) {
  fund_type total = 0;
  for (int i = 0; i < kPlayerCount; ++i) {
    total += world.ledger().Fund(World::Mid(i), kClub);
    total += world.ledger().Fund(World::Mid(i), kOfficialClub);
  }
  return total;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "dispatch fuzzer: money does not add up: %s\n", what.c_str());
  std::abort();
}

}  // namespace

void WatchTheDispatchGuard() {
  static const bool installed = [] {
    DispatchGuard::SetObserver([](const GuardedRequest& request, const std::string& what) {
      std::fprintf(stderr,
                   "dispatch fuzzer: request cmd %d of player %d (room %d) threw: %s\n",
                   request.cmd, request.sender, request.room, what.c_str());
      std::abort();
    });
    return true;
  }();
  (void)installed;
}

MoneyWatch::MoneyWatch(World& world) : before_(ClubFunds(world)) {}

void MoneyWatch::CheckRequest(World& world) const {
  if (world.HouseSeen()) return;
  const fund_type now = ClubFunds(world);
  if (now > before_) {
    Fail("the funds rose from " + before_.str(1) + " to " + now.str(1) +
         " where only players play");
  }
}

void MoneyWatch::CheckDrained(World& world, bool drained) const {
  // A room the stopped server never closes keeps its players' chips for good.
  if (!drained) {
    Fail(std::to_string(world.OpenRooms()) + " room(s) still open after the stop, holding " +
         "their players' chips");
  }
  for (const auto& [key, amount] : world.ledger().records()) {
    Fail("table amount " + amount.str(1) + " left parked at " + key);
  }
  CheckRequest(world);
  if (world.HouseSeen()) return;
  const fund_type now = ClubFunds(world);
  if (now != before_) {
    Fail("every room closed with the funds at " + now.str(1) + ", " + before_.str(1) +
         " before");
  }
}

}  // namespace dispatchfuzz
