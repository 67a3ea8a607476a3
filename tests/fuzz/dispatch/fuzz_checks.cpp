#include "fuzz_checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_world.h"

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
  for (const auto& [key, amount] : world.ledger().records()) {
    if (drained) Fail("table amount " + amount.str(1) + " left parked at " + key);
  }
  CheckRequest(world);
  if (!drained || world.HouseSeen()) return;
  const fund_type now = ClubFunds(world);
  if (now != before_) {
    Fail("every room closed with the funds at " + now.str(1) + ", " + before_.str(1) +
         " before");
  }
}

}  // namespace dispatchfuzz
