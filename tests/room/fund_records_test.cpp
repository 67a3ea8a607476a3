// The fund records of table amounts through a Redis that goes away and comes back: writes that
// fall due while it is away, caught up before anything else once it is back, and paying a
// player back together with removing his claim.
#include "src/money/FundRecords.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "harness/redis_outage.h"
#include "harness/room_fixture.h"
#include "src/ServerGlobals.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

constexpr int kClub = 8;
constexpr int kMid = 3001;

class FundRecordsTest : public RoomFixture {
 protected:
  void SetUp() override {
    if (redis_.Started()) return;
    VANTOR_SERVICE_UNAVAILABLE(redis_.error());
  }

  RedisOutage redis_{&ledger_, real_store_};
};

TEST_F(FundRecordsTest, WritesRefusedWhileRedisIsAwayAreCaughtUpWithTheLatestFirstThing) {
  ASSERT_TRUE(FundRecords::Store(kClub, kMid, 100, 0));
  ASSERT_TRUE(FundRecords::Store(kClub, kMid + 1, 40, 0));
  redis_.GoDown();
  EXPECT_FALSE(FundRecords::Store(kClub, kMid, 80, 0));
  EXPECT_FALSE(FundRecords::Store(kClub, kMid, 60, 0));
  EXPECT_FALSE(FundRecords::Drop(kClub, kMid + 1, 0));
  EXPECT_EQ(2u, FundRecords::DueCount());

  ASSERT_TRUE(redis_.ComeBack()) << redis_.error();
  // The first read after the return finds them written, the latest amount of each.
  EXPECT_EQ(fund_type(60), redis_.Claim(kClub, kMid));
  EXPECT_EQ(std::nullopt, redis_.Claim(kClub, kMid + 1));
  EXPECT_EQ(0u, FundRecords::DueCount());
}

TEST_F(FundRecordsTest, ClaimsSetTogetherAreWrittenOrRemovedAndAllFallDueWhenRefused) {
  ASSERT_TRUE(FundRecords::Store(kClub, kMid, 100, 0));
  // A claim of nothing removes the record; the other is written.
  const std::vector<AccountStore::TableFund> claims = {{kClub, kMid, 0, 0},
                                                       {kClub, kMid + 1, 30, 0}};
  redis_.GoDown();
  EXPECT_FALSE(FundRecords::SetAll(claims));
  EXPECT_EQ(2u, FundRecords::DueCount());
  ASSERT_TRUE(redis_.ComeBack()) << redis_.error();
  EXPECT_EQ(std::nullopt, redis_.Claim(kClub, kMid));
  EXPECT_EQ(fund_type(30), redis_.Claim(kClub, kMid + 1));

  EXPECT_TRUE(FundRecords::SetAll({{kClub, kMid + 1, 0, 0}}));
  EXPECT_EQ(std::nullopt, redis_.Claim(kClub, kMid + 1));
}

TEST_F(FundRecordsTest, PayingBackNeverLeavesAClaimBesideThePaymentNorLosesOne) {
  struct Case {
    const char* what;
    bool redis_down;
    bool credit_works;
    double amount;
    FundRecords::Payout outcome;
    int credits;       // how often the credit was tried
    double claim;      // what the record claims once Redis answers; -1: no record
  };
  const Case cases[] = {
      {"paid: the record is gone", false, true, 70, FundRecords::Payout::kPaid, 1, -1},
      {"the record cannot go: nothing is paid", true, true, 70,
       FundRecords::Payout::kClaimKept, 0, 70},
      {"the credit fails: the claim comes back", false, false, 70,
       FundRecords::Payout::kCreditRefused, 1, 70},
      {"nothing owed: the claim goes unpaid", false, true, 0, FundRecords::Payout::kPaid, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(FundRecords::Store(kClub, kMid, 100, 0));
    if (c.redis_down) redis_.GoDown();
    int credits = 0;
    const FundRecords::Payout outcome =
        FundRecords::PayBack(kClub, kMid, 0, fund_type(c.amount), [&](const std::string&) {
          ++credits;
          return c.credit_works ? MoneyOutcome::kApplied : MoneyOutcome::kRefused;
        });
    EXPECT_EQ(c.outcome, outcome);
    EXPECT_EQ(c.credits, credits);
    if (c.redis_down) {
      ASSERT_TRUE(redis_.ComeBack()) << redis_.error();
    }
    const std::optional<fund_type> claim = redis_.Claim(kClub, kMid);
    if (c.claim < 0) {
      EXPECT_EQ(std::nullopt, claim);
    } else {
      EXPECT_EQ(fund_type(c.claim), claim);
    }
    FundRecords::Drop(kClub, kMid, 0);
  }
}

// Once the link to Redis is lost, Redis may come back without what it held: a table's write of
// the claim Redis was known to hold is not taken for written, and money waiting for the records
// waits, until Redis is back and every record is written again.
TEST_F(FundRecordsTest, NothingIsTakenForWrittenWhileRedisMayHaveLostWhatItHeld) {
  const std::vector<AccountStore::TableFund> claim = {
      AccountStore::TableFund::Of(kClub, kMid, 100, 0, FundRecords::NewTable())};
  ASSERT_TRUE(FundRecords::StoreAll(claim));
  redis_.GoDown();
  EXPECT_FALSE(FundRecords::StoreAll(claim));
  bool paid = false;
  FundRecords::PayWhenWritten([&paid] { paid = true; });
  EXPECT_FALSE(paid);

  ASSERT_TRUE(redis_.ComeBack()) << redis_.error();
  EXPECT_TRUE(FundRecords::CatchUp());
  EXPECT_TRUE(paid);
  EXPECT_EQ(fund_type(100), redis_.Claim(kClub, kMid));
}

// A claim added to a record never replaces what it holds, whether Redis answers or not.
TEST_F(FundRecordsTest, AnAddedClaimGoesOnTopOfWhatTheRecordHolds) {
  ASSERT_TRUE(FundRecords::Store(kClub, kMid, 100, 0));
  ASSERT_TRUE(FundRecords::Add(kClub, kMid, 30, 0));
  EXPECT_EQ(fund_type(130), redis_.Claim(kClub, kMid));
  ASSERT_TRUE(FundRecords::Add(kClub, kMid + 1, 15, 0));
  EXPECT_EQ(fund_type(15), redis_.Claim(kClub, kMid + 1)) << "no record: it starts at the amount";

  redis_.GoDown();
  EXPECT_FALSE(FundRecords::Add(kClub, kMid, 20, 0));  // what Redis holds is unknown now
  EXPECT_FALSE(FundRecords::Add(kClub, kMid, 5, 0));
  EXPECT_FALSE(FundRecords::Store(kClub, kMid + 1, 50, 0));
  EXPECT_FALSE(FundRecords::Add(kClub, kMid + 1, 10, 0));  // on top of what is due
  ASSERT_TRUE(redis_.ComeBack()) << redis_.error();
  EXPECT_EQ(fund_type(155), redis_.Claim(kClub, kMid));
  EXPECT_EQ(fund_type(60), redis_.Claim(kClub, kMid + 1));
  EXPECT_EQ(0u, FundRecords::DueCount());
}

// A write Redis carries out after the wrapper stopped waiting for its answer must not count
// twice: once the record was read, what is due is what it is to hold, not an amount to add.
TEST_F(FundRecordsTest, AnAddWhoseAnswerComesLateIsNotAddedAgain) {
  struct Case {
    const char* what;
    bool due_before;  // the addition fell due while Redis was away, and is caught up late
  };
  const Case cases[] = {
      {"added while Redis answers late", false},
      {"an addition caught up while Redis answers late", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(FundRecords::Store(kClub, kMid, 100, 0));
    if (c.due_before) {
      redis_.GoDown();
      EXPECT_FALSE(FundRecords::Add(kClub, kMid, 30, 0));
      ASSERT_TRUE(redis_.ComeBack()) << redis_.error();
      ASSERT_TRUE(redis_.HoldWrites()) << redis_.error();
      EXPECT_FALSE(FundRecords::CatchUp());
    } else {
      ASSERT_TRUE(redis_.HoldWrites()) << redis_.error();
      EXPECT_FALSE(FundRecords::Add(kClub, kMid, 30, 0));
    }
    ASSERT_TRUE(redis_.ReleaseWrites()) << redis_.error();
    EXPECT_TRUE(FundRecords::CatchUp());
    EXPECT_EQ(fund_type(130), redis_.Claim(kClub, kMid));
    EXPECT_EQ(0u, FundRecords::DueCount());
  }
}

// The start-up refund pays each record exactly once, whatever Redis answers: a delete whose
// answer comes late is found out (or its record put back) before anything is paid for it, and a
// record whose refund failed claims its amount again even when Redis cannot take it back at once.
TEST_F(FundRecordsTest, TheStartUpRefundNeverLeavesARecordNeitherPaidNorClaimed) {
  struct Case {
    const char* what;
    bool delete_answered_late;
    bool refund_fails_as_redis_goes;
  };
  const Case cases[] = {
      {"the delete is answered late", true, false},
      {"the refund fails and Redis goes away before the record is back", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ledger_.SetFund(kMid, kClub, 1000);
    ASSERT_TRUE(FundRecords::Store(kClub, kMid, 200, 0));
    bool held = false;
    if (c.delete_answered_late) {
      // Writes are held from the refund on: the record naming it is written, the delete is not.
      ASSERT_TRUE(redis_.GiveRepliesUpSoon()) << redis_.error();
      ledger_.BeforeEachChange([this, &held] {
        if (held) return;
        held = redis_.HoldWrites();
        EXPECT_TRUE(held) << redis_.error();
      });
    }
    if (c.refund_fails_as_redis_goes) {
      ledger_.SetFailingFor(kMid, true);
      ledger_.BeforeEachChange([this] { redis_.GoDown(); });
    }
    redis_.RefundAtStart();
    ledger_.BeforeEachChange(nullptr);
    ledger_.SetFailingFor(kMid, false);
    if (c.refund_fails_as_redis_goes) {
      ASSERT_TRUE(redis_.ComeBack()) << redis_.error();
    }
    EXPECT_EQ(c.delete_answered_late, held) << "the refund was made";
    if (held) {
      ASSERT_TRUE(redis_.ReleaseWrites()) << redis_.error();
    }
    ASSERT_TRUE(redis_.AnswersAgain()) << redis_.error();
    FundRecords::CatchUp();
    // Paid, or still claimed: never neither, never both.
    EXPECT_EQ(fund_type(1200), ledger_.Fund(kMid, kClub) + redis_.Claim(kClub, kMid).value_or(0));

    redis_.RefundAtStart();  // the next start pays what is still claimed
    EXPECT_EQ(fund_type(1200), ledger_.Fund(kMid, kClub));
    EXPECT_EQ(std::nullopt, redis_.Claim(kClub, kMid));
  }
}

// A buy-in's booking puts back the record as it truly stands: the amount due, not the stale one
// Redis still held.
TEST_F(FundRecordsTest, ABookingUndoneRestoresTheAmountThatWasDue) {
  ASSERT_TRUE(FundRecords::Store(kClub, kMid, 100, 0));
  redis_.GoDown();
  EXPECT_FALSE(FundRecords::Store(kClub, kMid, 50, 0));
  TableFundBooking refused(kClub, kMid, 0);
  EXPECT_FALSE(refused.Write(80, "1-debit")) << "no buy-in while the records are behind";

  ASSERT_TRUE(redis_.ComeBack()) << redis_.error();
  TableFundBooking booking(kClub, kMid, 0);
  ASSERT_TRUE(booking.Write(80, "1-debit"));
  EXPECT_EQ(fund_type(50), redis_.Claim(kClub, kMid)) << "the claim as it stands, naming the debit";
  booking.Settle(MoneyOutcome::kRefused, nullptr);  // the money did not move
  EXPECT_EQ(fund_type(50), redis_.Claim(kClub, kMid));
}

// A record's key is read back into exactly the ids TableFundKey wrote it from, over the whole
// range of an int (a player id above 2147483647 reaches the key as a negative int), and a key it
// would not have written is no record of this server's.
TEST(FundRecordKeyTest, ReadsBackEveryIdTheServerWritesAndNothingElse) {
  const std::string server = "PLAYINY_FUND:" + std::to_string(g_server_id) + ":";
  struct Case {
    const char* what;
    std::string key;
    bool read;
    int club_id, mid, gold_type;
  };
  const Case cases[] = {
      {"nine digits", server + "12:999999999:0", true, 12, 999999999, 0},
      {"ten digits", server + "12:1000000000:0", true, 12, 1000000000, 0},
      {"club and player 2147483647", server + "2147483647:2147483647:3", true, INT_MAX, INT_MAX, 3},
      {"a negative player", server + "12:-2147483648:1", true, 12, INT_MIN, 1},
      {"club 0", server + "0:501:2", true, 0, 501, 2},
      {"one above the largest int", server + "12:2147483648:0", false, 0, 0, 0},
      {"below the smallest int", server + "12:-2147483649:0", false, 0, 0, 0},
      {"a leading zero", server + "12:0501:0", false, 0, 0, 0},
      {"a plus sign", server + "12:+501:0", false, 0, 0, 0},
      {"minus zero", server + "12:-0:0", false, 0, 0, 0},
      {"a sign alone", server + "12:-:0", false, 0, 0, 0},
      {"a space", server + "12: 501:0", false, 0, 0, 0},
      {"an empty club", server + ":501:0", false, 0, 0, 0},
      {"an empty player", server + "12::0", false, 0, 0, 0},
      {"an empty gold type", server + "12:501:", false, 0, 0, 0},
      {"no club", server + "501:0", false, 0, 0, 0},
      {"a part more", server + "7:12:501:0", false, 0, 0, 0},
      {"another server's", "PLAYINY_FUND:" + std::to_string(g_server_id + 1) + ":12:501:0", false,
       0, 0, 0},
      {"another prefix", "PLAYINY_FUNDS:" + std::to_string(g_server_id) + ":12:501:0", false, 0, 0,
       0},
      {"empty", "", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.key);
    int club_id = -1, mid = -1, gold_type = -1;
    const bool read = AccountStore::ParseTableFundKey(c.key, &club_id, &mid, &gold_type);
    EXPECT_EQ(c.read, read);
    if (!read || !c.read) continue;
    EXPECT_EQ(c.club_id, club_id);
    EXPECT_EQ(c.mid, mid);
    EXPECT_EQ(c.gold_type, gold_type);
    EXPECT_EQ(c.key, AccountStore::TableFundKey(club_id, mid, gold_type));
  }
}

}  // namespace
}  // namespace roomtest
