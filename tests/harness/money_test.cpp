#include "harness/money_test.h"

#include <string>

#include "support/service_test.h"

namespace roomtest {

bool MoneyStarted(const MoneyFaults& money) {
  if (money.Started()) return true;
  const std::string error = money.error();
  // Each in a function of its own: FAIL and GTEST_SKIP return from the function they stand in.
  if (testsupport::RunningInCi()) {
    [&] { FAIL() << error; }();
  } else {
    [&] { GTEST_SKIP() << error; }();
  }
  return false;
}

}  // namespace roomtest
