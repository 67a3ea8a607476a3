// A creator's fee claimed in his record of club fund owed, paid out of it while two faults meet:
// the credit's outcome stays open (its answer and its look-up's past the client's patience),
// and while it does Redis fails just as a second fee is claimed beside it. Once the credit is
// found applied and Redis is back, the record claims the second fee alone, and the next start
// pays it: each fee reaches him once.
#include <gtest/gtest.h>

#include "harness/money_faults.h"
#include "harness/money_test.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/money/ParkedFunds.h"
#include "src/money/SettledChanges.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

class OwedTwoFaultsTest : public MoneyTest<> {};

TEST_F(OwedTwoFaultsTest, AFeeClaimedWhileTheLastOnesCreditIsNotFoundOutIsPaidOnce) {
  struct Case {
    const char* what;
    bool redis_down;  // otherwise Redis answers reads but refuses writes
  };
  const Case cases[] = {
      {"Redis refuses writes as the second fee is claimed", false},
      {"Redis is down as the second fee is claimed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int creator = money_.Mid(c.redis_down ? 1 : 0);
    const int owed = ParkedFunds::kClubFundOwed;
    money_.Open(creator, 1000);
    ASSERT_TRUE(FundRecords::Add(money_.club(), creator, 100, owed));

    money_.relay().Arm(MySqlRelay::Fault::kStallAnswer, "`ChangeClubFund`(100.0,");
    money_.relay().ThenArm(MySqlRelay::Fault::kStallAnswer, "INSERT IGNORE INTO `money_changes`");
    const FundChange fee =
        FundChange::Of(creator, 100, money_.club(), 0, 0, 23, 1, 17, "room", "0", "0");
    fund_type after = 0;
    SettledChanges::PayClaimed(fee, &after);
    ASSERT_TRUE(money_.relay().Hit());
    EXPECT_EQ(fund_type(100), money_.Claim(creator, owed)) << "claimed while not found out";

    if (c.redis_down) {
      money_.RedisGoesDown();
    } else {
      ASSERT_TRUE(money_.redis().RefuseWrites(true));
    }
    FundRecords::Add(money_.club(), creator, 30, owed);
    EXPECT_TRUE(MoneyChanges::Settle(MoneyAccount::Fund(creator, money_.club())))
        << "the first fee's credit found out";
    EXPECT_EQ(fund_type(1100), money_.Fund(creator));
    if (c.redis_down) {
      ASSERT_TRUE(money_.RedisComesBack()) << money_.error();
    } else {
      ASSERT_TRUE(money_.redis().RefuseWrites(false));
    }
    EXPECT_TRUE(FundRecords::CatchUp());
    EXPECT_EQ(fund_type(30), money_.Claim(creator, owed)) << "the second fee alone";

    money_.Restart();
    EXPECT_EQ(fund_type(1130), money_.Fund(creator)) << "each fee once";
    EXPECT_EQ(0, money_.Records());
  }
}

}  // namespace
}  // namespace roomtest
