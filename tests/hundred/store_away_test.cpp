// A stake while a store is away is answered "try again" (ERROR_SERVER_ERROR), never a lack of
// money the member has: a balance read as 0 for want of an answer, or a stake whose record Redis
// could not take, says nothing of his fund. Nothing is taken meanwhile, and once the store is
// back the same stake goes through. On the member's real account (MariaDB behind the relay, his
// fund record in a Redis of the test's own), the data layer watched as the server watches it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "harness/money_faults.h"
#include "harness/money_test.h"
#include "stakes_fixture.h"
#include "support/eventually.h"

namespace hundredtest {
namespace {

using roomtest::MoneyFaults;

constexpr uid_type kMember = 1002;

class HundredStoreAwayTest : public StakesTest {
 protected:
  void SetUp() override {
    StakesTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    money_ = std::make_unique<MoneyFaults>(db_, kClub);
    if (!MoneyStarted(*money_)) return;
    money_->Open(static_cast<int>(kMember), 1000);
    SetConfigRow(kFund, {{"reservoir", "1000"}, {"jackpot", "1000"}});
    DataLayer::getInstance()->WatchAvailability(
        [this](std::function<void()> task) { io_.post(std::move(task)); }, nullptr);
  }
  void TearDown() override {
    money_.reset();  // puts the fixture's account store and data layer back
    StakesTest::TearDown();
  }

  // The stores answer again, as the server's loop would be told.
  bool StoresBack() {
    return testsupport::Eventually([this] {
      io_.poll();
      io_.restart();
      return DataLayer::getInstance()->Answering();
    });
  }

  std::unique_ptr<MoneyFaults> money_;
};

TEST_F(HundredStoreAwayTest, AStakeIsAnsweredTryAgainAndGoesThroughOnceTheStoreIsBack) {
  struct Away {
    const char* what;
    MoneyFaults::Refusal refusal;
  };
  const Away aways[] = {{"the database cannot be reached", MoneyFaults::Refusal::kDatabaseAway},
                        {"Redis is away", MoneyFaults::Refusal::kRedisAway}};
  RoomUnderTest* room = OpenRoom();
  FakePlayer* member = Members(room, {kMember}, 1000)[0];
  AdvanceTo(RoundAt(1, kBetting));
  for (const Away& away : aways) {
    SCOPED_TRACE(away.what);
    ASSERT_TRUE(money_->BeginRefusal(away.refusal)) << money_->error();
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, Bet(member, 20, {{2, "20"}}).err())
        << "not ERROR_BET_FUND_LACK";
    ASSERT_TRUE(money_->EndRefusal(away.refusal)) << money_->error();
    ASSERT_TRUE(StoresBack());
    EXPECT_EQ(fund_type(1000), money_->Fund(static_cast<int>(kMember))) << "nothing taken";
    EXPECT_EQ(std::nullopt, money_->Claim(static_cast<int>(kMember))) << "nothing claimed";
  }
  EXPECT_EQ(0, Bet(member, 20, {{2, "20"}}).err());
  EXPECT_EQ(fund_type(980), money_->Fund(static_cast<int>(kMember)));
  // A stake beyond his fund, with the stores answering, is a lack of it.
  EXPECT_EQ(proto::ERROR_BET_FUND_LACK, Bet(member, 990, {{2, "990"}}).err());
}

}  // namespace
}  // namespace hundredtest
