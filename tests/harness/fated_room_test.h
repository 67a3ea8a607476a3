#pragma once
// A room's money paths run on the players' real accounts (MoneyFaults), each path's statement
// meeting each fate (MoneyFates): a test per (path, fate) on the room's own fixture. A path is a
// row of the test's table with at least
//   const char* name;        // a test name's part
//   const char* marker;      // the statement that meets the fate
//   const char* completion;  // the one that completes it once it is found out
//   bool credit;             // the statement is a credit, made again when found not made
//
//   class MyRoomPaidOnceTest : public roomtest::FatedRoomTest<MyRoomFixture, Path> {...};
//   TEST_P(MyRoomPaidOnceTest, ...) {
//     Play([&] { ... the path, calling Arm() just before its statement ... },
//          [&] { ... the accounts as the path leaves them ... });
//   }
//   INSTANTIATE_TEST_SUITE_P(PathsAndFates, MyRoomPaidOnceTest,
//       ::testing::Combine(::testing::ValuesIn(kPaths), ::testing::ValuesIn(roomtest::kFates)),
//       roomtest::PathAndFateName<Path>);
//
// The same table with the fate Fate::kStopped stops each path between every two of its steps
// from Arm() on, each stop followed by the next start: a room whose money also lies elsewhere
// (a pool) names it in OtherHoldings and HoldingsPutBack.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "harness/money_fates.h"
#include "harness/money_records.h"
#include "harness/money_steps.h"
#include "harness/money_test.h"

namespace roomtest {

template <typename Path>
std::string PathAndFateName(const ::testing::TestParamInfo<std::tuple<Path, Fate>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + TestNameOf(std::get<1>(info.param));
}

template <typename Fixture, typename Path>
class FatedRoomTest : public Fixture, public ::testing::WithParamInterface<std::tuple<Path, Fate>> {
 public:
  // Arms the fate of the path's statement, just before the room sends it; stopped at each
  // step, the path's steps are watched from here on.
  void Arm() {
    const auto& [path, fate] = this->GetParam();
    if (fate == Fate::kStopped) {
      steps_->Begin();
      return;
    }
    records_ = std::make_unique<MoneyRecords>(money_.get(), RecordReading());
    ASSERT_TRUE(records_->Started()) << records_->error();
    armed_ = {records_->Now(), money_->Accounts()};
    armed_holdings_ = OtherHoldings();
    fates_->Arm(fate, path.marker, path.credit);
  }
  // Redis has carried out every write it held of the path so far (MoneyFates::LateWritesLand):
  // a path that goes on to a next round calls it first.
  void LateWritesLand() { fates_->LateWritesLand(); }

 protected:
  // The real accounts of `club` on `database` (the fixture's own); false when the test is not
  // to go on (the services are away: skipped, or failed under CI).
  bool StartMoney(const std::string& database, int club) {
    money_ = std::make_unique<MoneyFaults>(database, club);
    if (!MoneyStarted(*money_)) return false;
    fates_ = std::make_unique<MoneyFates>(money_.get());
    return true;
  }
  void TearDown() override {
    steps_.reset();
    records_.reset();
    fates_.reset();
    money_.reset();  // puts the fixture's account store back
    Fixture::TearDown();
  }

  // Runs `path`, the fate plays out, the process stops and the next start refunds every record:
  // `check` then sees the accounts, and again after the dead process's late statements arrived
  // and another start found nothing left to pay.
  void Play(const std::function<void()>& path, const std::function<void()>& check) {
    const auto& [row, fate] = this->GetParam();
    SCOPED_TRACE(Describe(fate));
    if (fate == Fate::kStopped) {
      PlayStopped(path, check);
      return;
    }
    ASSERT_NO_FATAL_FAILURE(path());
    ASSERT_NO_FATAL_FAILURE(fates_->Afterwards(fate, row.completion));
    money_->Restart();
    check();
    EXPECT_EQ(0, money_->Records()) << "every record settled";
    fates_->LateStatementsArrive();
    EXPECT_EQ(0, money_->Restart()) << "nothing is left to pay twice";
    check();
    ExpectRecordsOfWhatMoved();
  }

  // What else holds the room's money besides the players' accounts and records (a pool), by
  // name, read now; and the statements that put it back as it is now. None by default.
  virtual std::map<std::string, fund_type> OtherHoldings() { return {}; }
  virtual std::vector<std::string> HoldingsPutBack() { return {}; }
  // How the room's records tell its players' account changes and its other holdings' moves
  // (MoneyRecords). By default no row tells a result at a table, and no holding is read.
  virtual MoneyRecords::Reading RecordReading() { return {}; }

  std::unique_ptr<MoneyFaults> money_;
  std::unique_ptr<MoneyFates> fates_;
  std::unique_ptr<MoneySteps> steps_;
  std::unique_ptr<MoneyRecords> records_;
  // The records' mark, the accounts and the other holdings when the statement was armed.
  std::pair<MoneyRecords::Mark, std::map<int, MoneyFaults::Account>> armed_;
  std::map<std::string, fund_type> armed_holdings_;

 private:
  // The records sent from Arm() on, the next starts' among them, tell exactly how every account
  // and every holding the reading names moved since: one record for each change made, none for
  // one that was not.
  void ExpectRecordsOfWhatMoved() {
    ASSERT_NE(nullptr, records_) << "the path called Arm()";
    std::map<std::string, fund_type> holdings_moved;
    for (const auto& [name, amount] : OtherHoldings()) {
      holdings_moved[name] = amount - armed_holdings_[name];
    }
    records_->ExpectLoggedAsMoved(armed_.first, armed_.second, holdings_moved);
  }

  // Runs `path` once, taking every stop; then the process dies at each stop in turn and the
  // next start refunds every record (MoneySteps). The stop before the first step leaves the
  // accounts as they were opened; the one after the last, what `check` expects; every stop
  // between leaves every account and pool exactly as one of those two does.
  void PlayStopped(const std::function<void()>& path, const std::function<void()>& check) {
    steps_ = std::make_unique<MoneySteps>(money_.get(),
                                          MoneySteps::Others{[this] { return HoldingsPutBack(); },
                                                             [this] { return OtherHoldings(); }},
                                          RecordReading());
    ASSERT_NO_FATAL_FAILURE(path());
    steps_->End();
    ASSERT_GE(steps_->size(), 4u) << "the path took a step after Arm()";
    steps_->ExpectEachStopAsAQuietOne(MoneySteps::Total::kMayChange);
    check();  // the last stop replayed is the path's end
  }
};

}  // namespace roomtest
