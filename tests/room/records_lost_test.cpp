// Fund records through a Redis that comes back holding less than it had (restarted without
// persistence, having lost its last writes, a replica taking over): whatever this run wrote is
// written again, whole, once the link is made again, so that the next start, a process of its
// own, refunds exactly what the tables claim. Checked against the real MariaDB (behind a relay)
// and a Redis of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/money_records.h"
#include "harness/money_test.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "support/mysql_relay.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

class RecordsLostTest : public MoneyTest<> {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(records_.Started()) << records_.error();
  }

  // Table `table`'s claim of `amount` on `mid`'s club-fund record.
  std::vector<AccountStore::TableFund> TableClaim(int mid, int64_t table, fund_type amount) {
    return {AccountStore::TableFund::Of(money_.club(), mid, amount, 0, table)};
  }

  // The table pays `mid` 30 of its claim of 100; the credit commits, its answer is lost and the
  // database cannot be reached to look it up: the record names it.
  void PaysThirtyUnknown(int mid, int64_t table) {
    money_.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "`ChangeClubFund`(30.0,", 1, true);
    const FundChange credit =
        FundChange::Of(mid, 30, money_.club(), 0, 0, 23, 1, 4, "room", "0", "0");
    ASSERT_EQ(FundRecords::Payout::kPending,
              FundRecords::PayOut(FundRecords::Holder{money_.club(), mid, 0, table}, 100, 30,
                                  FundRecords::CreditOf(credit)));
    ASSERT_NE("", money_.Pending(mid));
  }

  MoneyRecords records_{&money_, {}};
};

// A table's claim of 100 written and confirmed, then Redis comes back empty, or holding the
// claim of 40 written before: the table writing the same claim again writes it, though this
// run knew Redis held it. A change of the record that fell due while Redis was away (frozen,
// before it was lost) goes on top of what this run had written, not of nothing: an addition, or
// a payment found made. Each time the next start refunds the player up to 1000.
TEST_F(RecordsLostTest, ARecordRedisLostIsWrittenAgainWholeOnceItIsBack) {
  enum class Due { kNothing, kAddition, kPaymentFoundMade };
  enum class Again { kStoreAll, kSetAll, kNothing };
  struct Case {
    const char* what;
    bool older;     // Redis comes back holding the claim of 40 written first, else nothing
    Due due;        // what fell due while Redis was frozen, before it was lost
    Again again;    // how the table writes its claim once Redis is back
    double opened;  // the player's fund: with what he is owed, 1000
  };
  const Case cases[] = {
      {"emptied, the claim stored again", false, Due::kNothing, Again::kStoreAll, 900},
      {"emptied, the claim set again", false, Due::kNothing, Again::kSetAll, 900},
      {"holding an older claim of 40, the claim stored again", true, Due::kNothing,
       Again::kStoreAll, 900},
      // 30 paid, the table's 70 left and 10 added beside it.
      {"emptied, an addition of 10 due", false, Due::kAddition, Again::kNothing, 890},
      // 30 paid, the table's 70 left.
      {"emptied, a payment of 30 found made", false, Due::kPaymentFoundMade, Again::kNothing, 900},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int mid = money_.Mid(i++);
    const int64_t table = FundRecords::NewTable();
    money_.Open(mid, fund_type(c.opened));
    std::string older;
    if (c.older) {
      ASSERT_TRUE(FundRecords::StoreAll(TableClaim(mid, table, 40)));
      older = money_.redis().CopyData();
      ASSERT_NE("", older);
    }
    ASSERT_TRUE(FundRecords::StoreAll(TableClaim(mid, table, 100)));
    ASSERT_EQ(fund_type(100), money_.Claim(mid));
    if (c.due != Due::kNothing) {
      ASSERT_NO_FATAL_FAILURE(PaysThirtyUnknown(mid, table));
      ASSERT_TRUE(money_.GiveRedisRepliesUpSoon());
      money_.redis().Pause();
      if (c.due == Due::kAddition) {
        EXPECT_FALSE(FundRecords::Add(money_.club(), mid, 10, 0));
      } else {
        money_.RestoreDatabase();
        MoneyChanges::SettleAll();
        EXPECT_EQ(fund_type(930), money_.Fund(mid)) << "the payment was made";
      }
      ASSERT_EQ(1u, FundRecords::DueCount());
    }

    money_.RedisGoesDown();
    ASSERT_TRUE(money_.RedisComesBackWith(older)) << money_.error();
    ASSERT_TRUE(money_.WaitForRedisReplies());
    EXPECT_EQ(c.older ? std::optional<fund_type>(40) : std::nullopt, money_.Claim(mid))
        << "what Redis holds once back";
    if (c.again == Again::kStoreAll) {
      EXPECT_TRUE(FundRecords::StoreAll(TableClaim(mid, table, 100)));
    } else if (c.again == Again::kSetAll) {
      EXPECT_TRUE(FundRecords::SetAll(TableClaim(mid, table, 100)));
    } else {
      EXPECT_TRUE(FundRecords::CatchUp());  // as the server runs it once Redis is back
    }

    EXPECT_EQ(1, money_.RestartInANewProcess(records_.database())) << money_.error();
    EXPECT_EQ(fund_type(1000), money_.Fund(mid));
    EXPECT_EQ(0, money_.Records());
  }
}

}  // namespace
}  // namespace roomtest
