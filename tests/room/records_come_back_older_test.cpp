// Fund records through a Redis that comes back from an older copy of its data (a crash and a
// reload of its last snapshot, a restore, a replica promoted before it caught up): a record this
// run settled (paid by the start-up refund, or at a stand-up) comes back claiming what it did
// before, and must pay nothing more, neither at the player's next buy-in in this run nor at the
// next start, a process of its own. Checked against the real MariaDB (behind a relay) and a
// Redis of the test's own, the loss noted as the server notes it (the link to Redis is lost).
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "Common/RedisWrapper.h"
#include "harness/money_records.h"
#include "harness/money_test.h"
#include "harness/watched_store.h"
#include "src/ServerGlobals.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "support/mysql_relay.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

constexpr int kBuyInType = 3;
constexpr int kRefundType = 4;

class RecordsComeBackOlderTest : public MoneyTest<> {
 protected:
  // Accounts of club `club` (0: one of this process's own).
  explicit RecordsComeBackOlderTest(int club = 0) : MoneyTest("", club) {}

  void SetUp() override {
    MoneyTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(records_.Started()) << records_.error();
  }

  // A killed run of this server left `mid` a record claiming `claim` of his club fund.
  void LeftByAKilledRun(int mid, fund_type claim) {
    bool stored = false;
    ASSERT_EQ(0, CRedisWrapper::getInstance()->hmset(
                     AccountStore::TableFundKey(money_.club(), mid, 0),
                     {{"player", std::to_string(mid)},
                      {"clubid", std::to_string(money_.club())},
                      {"fund", claim.str(1)},
                      {"gold_type", "0"}},
                     stored));
    ASSERT_TRUE(stored);
  }

  // `mid` buys in for `amount` at table `table`, as a player's buy-in books it: the record names
  // the debit first, then the fund is debited, then the record is settled by its outcome, unless
  // the run is `killed` right after the debit: the record then goes on naming it.
  MoneyOutcome BuyIn(int mid, int64_t table, fund_type amount, bool killed = false) {
    FundChange debit =
        FundChange::Of(mid, -amount, money_.club(), 0, amount, 23, 1, kBuyInType, "room", "0", "0");
    debit.id = MoneyChanges::NewId();
    TableFundBooking booking(money_.club(), mid, 0, table);
    if (!booking.Write(amount, debit.id)) return MoneyOutcome::kRefused;
    fund_type after = 0;
    const MoneyOutcome outcome = AccountStore::Get().ChangeClubFund(debit, &after);
    if (!killed) booking.Settle(outcome, nullptr);
    return outcome;
  }

  // `mid` stands up from table `table`, which pays him back the whole `amount` it holds of him.
  FundRecords::Payout StandUp(int mid, int64_t table, fund_type amount) {
    const FundChange refund =
        FundChange::Of(mid, amount, money_.club(), 0, 0, 23, 1, kRefundType, "room", "0", "0");
    return FundRecords::PayBack(FundRecords::Holder{money_.club(), mid, 0, table}, amount,
                                FundRecords::CreditOf(refund));
  }

  // What every account opened here holds.
  fund_type ClubMoney() {
    fund_type total = 0;
    for (const auto& [mid, account] : money_.Accounts()) total += account.fund;
    return total;
  }

  // Redis crashes and restarts from `copy`; the server is back on it once its catch-up, which
  // runs first thing after the link is made again, is done.
  void RedisComesBackFrom(const std::string& copy) {
    money_.RedisGoesDown();
    ASSERT_TRUE(money_.RedisComesBackWith(copy)) << money_.error();
    ASSERT_TRUE(FundRecords::CatchUp());
  }

  MoneyRecords records_{&money_, {}};
};

// Each way a record of this run is settled, Redis copied before the settlement and restarted from
// that copy after it; then the player buys in again in this run and stands up, or the server stops
// at once. Every step leaves his fund exact, and the next start pays nothing more.
TEST_F(RecordsComeBackOlderTest, ARecordSettledPaysNothingMoreWhateverCopyRedisComesBackWith) {
  enum class Settled { kByTheStartUpRefund, kAtAStandUp };
  struct Case {
    const char* what;
    Settled settled;
    bool buys_in_again;
  };
  const Case cases[] = {
      {"refunded at start, then a buy-in", Settled::kByTheStartUpRefund, true},
      {"refunded at start, then a stop", Settled::kByTheStartUpRefund, false},
      {"paid at a stand-up, then a buy-in", Settled::kAtAStandUp, true},
      {"paid at a stand-up, then a stop", Settled::kAtAStandUp, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int mid = money_.Mid(i++);
    const int64_t table = FundRecords::NewTable();
    std::string copy;
    if (c.settled == Settled::kByTheStartUpRefund) {
      money_.Open(mid, 900);
      ASSERT_NO_FATAL_FAILURE(LeftByAKilledRun(mid, 100));
      copy = money_.redis().CopyData();
      EXPECT_EQ(1, money_.RefundAtStart());
    } else {
      money_.Open(mid, 1000);
      EXPECT_EQ(0, money_.RefundAtStart());
      ASSERT_EQ(MoneyOutcome::kApplied, BuyIn(mid, table, 100));
      EXPECT_EQ(fund_type(900), money_.Fund(mid));
      ASSERT_EQ(fund_type(100), money_.Claim(mid)) << "booked, and on disk";
      copy = money_.redis().CopyData();
      ASSERT_EQ(FundRecords::Payout::kPaid, StandUp(mid, table, 100));
    }
    ASSERT_NE("", copy);
    EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "settled";
    EXPECT_EQ(std::nullopt, money_.Claim(mid));

    ASSERT_NO_FATAL_FAILURE(RedisComesBackFrom(copy));
    EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "the record Redis brought back is gone";
    EXPECT_EQ(fund_type(1000), money_.Fund(mid));
    if (c.buys_in_again) {
      const int64_t again = FundRecords::NewTable();
      ASSERT_EQ(MoneyOutcome::kApplied, BuyIn(mid, again, 200));
      EXPECT_EQ(fund_type(800), money_.Fund(mid)) << "the buy-in paid nothing beside it";
      EXPECT_EQ(fund_type(200), money_.Claim(mid));
      ASSERT_EQ(FundRecords::Payout::kPaid, StandUp(mid, again, 200));
      EXPECT_EQ(fund_type(1000), money_.Fund(mid));
    }

    EXPECT_EQ(0, money_.RestartInANewProcess(records_.database())) << money_.error();
    EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "the next start";
    EXPECT_EQ(0, money_.Records());
  }
}

// Redis goes away the moment a credit commits, before the record that names it goes.
class RedisLostOnceACreditCommits : public WatchedStore {
 public:
  RedisLostOnceACreditCommits(MoneyFaults* money)
      : WatchedStore(&AccountStore::Get()), money_(money) {}

 private:
  void After(Move move, const std::string&) override {
    if (move == Move::kFundChange && !lost_) {
      lost_ = true;
      money_->RedisGoesDown();
    }
  }
  MoneyFaults* money_;
  bool lost_ = false;
};

// The start-up refund of a killed run's record meets a fault once its credit committed, and Redis
// then comes back from a copy taken before the refund named that credit in the record: the record
// claims its 100 again, unnamed. Its credit is found made, and the record pays nothing more, in
// this run or at the next start.
TEST_F(RecordsComeBackOlderTest, ARefundUnderWayPaysOnceWhateverCopyRedisComesBackWith) {
  enum class Fault { kCreditAnswerLost, kRedisLostBeforeTheRecordWent };
  struct Case {
    const char* what;
    Fault fault;
  };
  const Case cases[] = {
      {"the refund's answer lost, the database cut", Fault::kCreditAnswerLost},
      {"Redis lost once the refund committed", Fault::kRedisLostBeforeTheRecordWent},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int mid = money_.Mid(i++);
    money_.Open(mid, 900);
    ASSERT_NO_FATAL_FAILURE(LeftByAKilledRun(mid, 100));
    const std::string copy = money_.redis().CopyData();
    ASSERT_NE("", copy);
    if (c.fault == Fault::kCreditAnswerLost) {
      money_.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "`ChangeClubFund`(100.0,", 1, true);
      EXPECT_EQ(0, money_.RefundAtStart());
      ASSERT_NO_FATAL_FAILURE(RedisComesBackFrom(copy));
      money_.RestoreDatabase();
    } else {
      RedisLostOnceACreditCommits lost(&money_);
      AccountStore* previous = AccountStore::Install(&lost);
      money_.RefundAtStart();
      AccountStore::Install(previous);
      ASSERT_TRUE(money_.RedisComesBackWith(copy)) << money_.error();
      ASSERT_TRUE(FundRecords::CatchUp());
    }
    EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "the refund committed";

    MoneyFaults::RetryRounds();
    EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "the money retry";
    const int64_t table = FundRecords::NewTable();
    ASSERT_EQ(MoneyOutcome::kApplied, BuyIn(mid, table, 200));
    EXPECT_EQ(fund_type(800), money_.Fund(mid)) << "the buy-in paid nothing beside it";
    ASSERT_EQ(FundRecords::Payout::kPaid, StandUp(mid, table, 200));

    EXPECT_EQ(0, money_.RestartInANewProcess(records_.database())) << money_.error();
    EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "the next start";
    EXPECT_EQ(0, money_.Records());
  }
}

// A record a killed run left that the start-up refund read but could not settle stays claimed
// until it is paid, whatever Redis comes back with once it is lost: emptied, or from a copy taken
// before the refund. The money retry pays it once the database is back (a refund refused, as with
// the database away, is left to the next start), and a run killed before leaves it to the next
// start: either way the player ends at 1000, and the club's accounts hold what they held plus
// that one claim.
TEST_F(RecordsComeBackOlderTest, AClaimTheStartCouldNotSettleIsPaidOnceWhateverRedisComesBackWith) {
  enum class Left { kDatabaseAway, kDebitNotFoundOut, kRefundMadeUnheard, kRefundHeldUnheard };
  struct Case {
    const char* what;
    Left left;
    bool paid_by_the_retry;
  };
  const Case cases[] = {
      {"a claim of 100, the database away at the start", Left::kDatabaseAway, false},
      {"a record naming the killed run's buy-in debit, not looked up", Left::kDebitNotFoundOut,
       true},
      {"the refund's answer lost, the refund made", Left::kRefundMadeUnheard, true},
      {"the refund's answer lost, the refund never reaching the database",
       Left::kRefundHeldUnheard, true},
  };
  enum class Back { kEmpty, kFromACopyBeforeTheRefund };
  enum class Then { kTheRetry, kThisRunKilled };
  int n = 0;
  for (const Case& c : cases) {
    for (Back back : {Back::kEmpty, Back::kFromACopyBeforeTheRefund}) {
      for (Then then : {Then::kTheRetry, Then::kThisRunKilled}) {
        SCOPED_TRACE(std::string(c.what) +
                     (back == Back::kEmpty ? ", Redis back empty" : ", Redis back from a copy") +
                     (then == Then::kTheRetry ? ", then the retry" : ", then this run killed"));
        const int mid = money_.Mid(n++ % 10);
        if (c.left == Left::kDebitNotFoundOut) {
          money_.Open(mid, 1000);
          ASSERT_EQ(MoneyOutcome::kApplied, BuyIn(mid, FundRecords::NewTable(), 100, true));
          ASSERT_NE("", money_.Pending(mid)) << "the record names the debit";
        } else {
          money_.Open(mid, 900);
          ASSERT_NO_FATAL_FAILURE(LeftByAKilledRun(mid, 100));
        }
        const fund_type club_before = ClubMoney();
        const std::string copy = money_.redis().CopyData();
        ASSERT_NE("", copy);
        switch (c.left) {
          case Left::kDatabaseAway:
          case Left::kDebitNotFoundOut:
            money_.CutDatabase();
            break;
          case Left::kRefundMadeUnheard:
            money_.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "`ChangeClubFund`(100.0,", 1, true);
            break;
          case Left::kRefundHeldUnheard:
            money_.relay().Arm(MySqlRelay::Fault::kHoldQuery, "`ChangeClubFund`(100.0,", 1, true);
            break;
        }
        EXPECT_EQ(0, money_.RefundAtStart());
        EXPECT_EQ(fund_type(c.left == Left::kRefundMadeUnheard ? 1000 : 900), money_.Fund(mid));

        money_.RedisGoesDown();
        ASSERT_TRUE(money_.RedisComesBackWith(back == Back::kEmpty ? "" : copy))
            << money_.error();
        ASSERT_TRUE(FundRecords::CatchUp());
        EXPECT_NE(std::nullopt, money_.Claim(mid)) << "claimed again";
        money_.RestoreDatabase();
        if (then == Then::kTheRetry) {
          MoneyFaults::RetryRounds();
          if (c.paid_by_the_retry) {
            EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "paid by the retry";
            EXPECT_EQ(std::nullopt, money_.Claim(mid));
          } else {
            EXPECT_EQ(fund_type(900), money_.Fund(mid)) << "left to the next start";
            EXPECT_EQ(fund_type(100), money_.Claim(mid));
          }
        }

        EXPECT_LE(0, money_.RestartInANewProcess(records_.database())) << money_.error();
        if (c.left == Left::kRefundHeldUnheard) {
          money_.relay().ReleaseHeld();
          ASSERT_TRUE(money_.relay().AwaitAnswered());
        }
        EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "the next start";
        EXPECT_EQ(0, money_.Records());
        EXPECT_EQ(club_before + fund_type(100), ClubMoney()) << "the claim paid once, to him";
      }
    }
  }
}

// The ids of a club and of a player reach 2147483647 (an int): such a record is the server's as
// much as any, whether it is protected as an earlier run's or swept as a stale one.
struct LargeIds {
  const char* name;
  int club;  // 0: the process's own club
  int mid;   // 0: a ten-digit player of the process's own
};

class LargeIdsTest : public RecordsComeBackOlderTest,
                     public ::testing::WithParamInterface<LargeIds> {
 protected:
  LargeIdsTest() : RecordsComeBackOlderTest(GetParam().club) {}

  int Player() { return GetParam().mid != 0 ? GetParam().mid : 1000000000 + money_.Mid(0); }
};

// A record settled at a stand-up comes back from an older copy of Redis and is swept, not paid
// again; a record the start-up refund could not settle is paid before this run's buy-in writes
// over it. Each ends at the player's 1000 after the next start.
TEST_P(LargeIdsTest, ARecordIsSweptOrPaidBeforeItIsWrittenOverWhateverItsIds) {
  enum class Record { kStaleCopy, kLeftUnsettled };
  struct Case {
    const char* what;
    Record record;
  };
  const Case cases[] = {
      {"left unsettled by the start-up refund, then a buy-in", Record::kLeftUnsettled},
      {"paid at a stand-up, then Redis back from a copy taken before", Record::kStaleCopy},
  };
  const int mid = Player();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.record == Record::kStaleCopy) {
      money_.Open(mid, 1000);
      EXPECT_EQ(0, money_.RefundAtStart());
      const int64_t table = FundRecords::NewTable();
      ASSERT_EQ(MoneyOutcome::kApplied, BuyIn(mid, table, 100));
      ASSERT_EQ(fund_type(100), money_.Claim(mid)) << "booked, and on disk";
      const std::string copy = money_.redis().CopyData();
      ASSERT_NE("", copy);
      ASSERT_EQ(FundRecords::Payout::kPaid, StandUp(mid, table, 100));
      EXPECT_EQ(fund_type(1000), money_.Fund(mid));
      ASSERT_NO_FATAL_FAILURE(RedisComesBackFrom(copy));
      EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "the record Redis brought back is gone";
    } else {
      money_.Open(mid, 900);
      ASSERT_NO_FATAL_FAILURE(LeftByAKilledRun(mid, 100));
      money_.CutDatabase();
      EXPECT_EQ(0, money_.RefundAtStart());
      money_.RestoreDatabase();
      EXPECT_EQ(fund_type(100), money_.Claim(mid)) << "left unsettled";
      const int64_t table = FundRecords::NewTable();
      ASSERT_EQ(MoneyOutcome::kApplied, BuyIn(mid, table, 200));
      EXPECT_EQ(fund_type(800), money_.Fund(mid)) << "the claim left paid, the buy-in taken";
      EXPECT_EQ(fund_type(200), money_.Claim(mid)) << "his buy-in alone";
      ASSERT_EQ(FundRecords::Payout::kPaid, StandUp(mid, table, 200));
    }
    EXPECT_EQ(fund_type(1000), money_.Fund(mid));

    EXPECT_EQ(0, money_.RestartInANewProcess(records_.database())) << money_.error();
    EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "the next start";
    EXPECT_EQ(0, money_.Records());
  }
}

const LargeIds kLargeIds[] = {
    {"TenDigitPlayer", 0, 0},
    {"LargestClubAndPlayer", INT_MAX, INT_MAX},
};
INSTANTIATE_TEST_SUITE_P(Ids, LargeIdsTest, ::testing::ValuesIn(kLargeIds),
                         [](const ::testing::TestParamInfo<LargeIds>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace roomtest
