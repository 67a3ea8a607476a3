#pragma once
// The base of the fixtures whose tests move money through MoneyFaults on the shared services.
// A MoneyFaults that did not start fails the test under CI, where the services are part of the
// run, and skips it elsewhere, so that a developer without them still runs everything else.
//
//   class PaidOnceTest : public MoneyTest<> { ... money_ ... };
//   class StallTest : public MoneyTest<::testing::TestWithParam<Stall>> {
//     StallTest() : MoneyTest(MoneyFaults::kPausable) {}
//   };

#include <gtest/gtest.h>

#include <utility>

#include "harness/money_faults.h"

namespace roomtest {

// Whether `money` started. When it did not, the running test is failed (under CI) or skipped,
// fatally either way: a SetUp that gets false returns, and the test body does not run.
bool MoneyStarted(const MoneyFaults& money);

// A fixture on `Base` holding `money_`, made from the constructor's arguments (those of
// MoneyFaults), whose SetUp checks it once Base's own SetUp has gone through.
template <class Base = ::testing::Test>
class MoneyTest : public Base {
 protected:
  template <class... Args>
  explicit MoneyTest(Args&&... args) : money_(std::forward<Args>(args)...) {}

  void SetUp() override {
    Base::SetUp();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    MoneyStarted(money_);
  }

  MoneyFaults money_;
};

}  // namespace roomtest
