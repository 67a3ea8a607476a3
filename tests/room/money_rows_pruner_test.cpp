// The rows of money changes and of credits owed go once nothing can ask for them any more, past
// the retention; every other row stays, so that the look-ups and the start-up refund after a
// pass answer as they did before it. Against the real MariaDB (behind a relay) and a Redis of
// the test's own holding the fund records (MoneyFaults), the record worker not started: a pass
// runs its deletions at once.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "harness/money_faults.h"
#include "harness/money_test.h"
#include "src/money/AccountStore.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/money/MoneyRowsPruner.h"
#include "src/ServerGlobals.h"

namespace roomtest {
namespace {

constexpr int kRetentionDays = 7;

class MoneyRowsPrunerTest : public MoneyTest<> {
 protected:
  // The values of a row of a change of `mid` (-10 of his club fund) made `days` ago.
  std::string ChangeValues(const std::string& id, bool applied, bool recorded, int mid, int days) {
    return "('" + id + "', " + std::to_string(applied) + ", " + std::to_string(recorded) + ", " +
           std::to_string(mid) + ", " + std::to_string(money_.club()) +
           ", -10, NOW() - INTERVAL " + std::to_string(days) + " DAY)";
  }
  void InsertChanges(const std::string& values) {
    ASSERT_EQ("", money_.Sql("INSERT INTO `money_changes`(`id`, `applied`, `recorded`, `mid`, "
                             "`club_id`, `amount`, `at`) VALUES " +
                             values));
  }
  // A change of this server, applied or voided by a look-up, recorded or not.
  std::string Change(bool applied, bool recorded, int mid, int days) {
    const std::string id = MoneyChanges::NewId();
    InsertChanges(ChangeValues(id, applied, recorded, mid, days));
    return id;
  }
  // A credit of 10 owed to `mid` that change `attempt` pays, written `days` ago.
  std::string Owed(int mid, const std::string& attempt, bool paid, int days) {
    const std::string id = MoneyChanges::NewId();
    EXPECT_EQ("", money_.Sql("INSERT INTO `owed_credits`(`id`, `server_id`, `mid`, `club_id`, "
                             "`unit`, `amount`, `type`, `param`, `param2`, `attempt`, `paid`, "
                             "`at`) VALUES ('" +
                             id + "', " + std::to_string(g_server_id) + ", " +
                             std::to_string(mid) + ", " + std::to_string(money_.club()) +
                             ", 0, 10, 4, 'room', '', '" + attempt + "', " +
                             std::to_string(paid) + ", NOW() - INTERVAL " + std::to_string(days) +
                             " DAY)"));
    return id;
  }
  // `mid`'s fund record claims 100, naming change `id`, which takes 10 of the claim if applied.
  void NamedByARecord(int mid, const std::string& id) {
    AccountStore::TableFund record = AccountStore::TableFund::Of(money_.club(), mid, 100, 0, 0);
    record.pending = FundRecords::PendingField(id, -10);
    ASSERT_EQ(0, AccountStore::Get().WriteTableFunds({record}));
  }

  bool Kept(const char* table, const std::string& id) {
    return money_.Scalar(std::string("SELECT COUNT(*) FROM `") + table + "` WHERE `id` = '" + id +
                         "'") == "1";
  }
};

// What may still be asked for stays, and the start-up refund after the pass pays what it would
// have paid before: a record naming an applied change refunds its claim less the change, a
// credit owed whose paying change is applied is not paid again.
TEST_F(MoneyRowsPrunerTest, PrunesWhatIsSettledAndRecordedAndKeepsWhatMayStillBeAskedFor) {
  enum class Named { kNowhere, kByARecord, kByACreditOwed, kByACreditPaid };
  struct Row {
    const char* what;
    bool applied;
    bool recorded;
    int days;
    Named named;
    bool pruned;
    fund_type refunded;  // what the next start pays the player
  };
  const Row rows[] = {
      {"applied and recorded, past the retention", true, true, 8, Named::kNowhere, true, 0},
      {"applied and recorded, within the retention", true, true, 6, Named::kNowhere, false, 0},
      {"applied, its record not out: the next start sends it", true, false, 30, Named::kNowhere,
       false, 0},
      {"voided, past the retention", false, false, 8, Named::kNowhere, true, 0},
      {"voided, within the retention: the fence against a late copy", false, false, 6,
       Named::kNowhere, false, 0},
      {"applied, named by a fund record", true, true, 30, Named::kByARecord, false, 90},
      {"voided, named by a fund record", false, false, 30, Named::kByARecord, false, 100},
      {"paying a credit owed not marked paid yet", true, true, 30, Named::kByACreditOwed, false, 0},
      {"paying a credit owed and paid", true, true, 30, Named::kByACreditPaid, true, 0},
  };
  std::string ids[std::size(rows)];
  std::string credits[std::size(rows)];
  for (size_t n = 0; n < std::size(rows); ++n) {
    const Row& row = rows[n];
    const int mid = money_.Mid(static_cast<int>(n));
    money_.Open(mid, 1000);
    ids[n] = Change(row.applied, row.recorded, mid, row.days);
    if (row.named == Named::kByARecord) NamedByARecord(mid, ids[n]);
    if (row.named == Named::kByACreditOwed || row.named == Named::kByACreditPaid) {
      credits[n] = Owed(mid, ids[n], row.named == Named::kByACreditPaid, row.days);
    }
  }
  const std::string recently_paid = Owed(money_.Mid(0), Change(true, true, money_.Mid(0), 6),
                                         true, 6);

  ASSERT_TRUE(MoneyRowsPruner::Pass(kRetentionDays));
  for (size_t n = 0; n < std::size(rows); ++n) {
    SCOPED_TRACE(rows[n].what);
    EXPECT_EQ(!rows[n].pruned, Kept("money_changes", ids[n]));
    if (!credits[n].empty()) {
      EXPECT_EQ(!rows[n].pruned, Kept("owed_credits", credits[n]));
    }
  }
  EXPECT_TRUE(Kept("owed_credits", recently_paid)) << "paid, within the retention";

  money_.Restart();
  for (size_t n = 0; n < std::size(rows); ++n) {
    SCOPED_TRACE(rows[n].what);
    EXPECT_EQ(fund_type(1000) + rows[n].refunded, money_.Fund(money_.Mid(static_cast<int>(n))));
  }
  EXPECT_EQ(0, money_.Unpaid());
}

// Nothing goes while the money layer has something in hand (a change being found out may be
// named by a record it has not written yet), nor while the fund records cannot be read.
TEST_F(MoneyRowsPrunerTest, PrunesNothingWhileSomethingIsInHandOrTheRecordsAreNotRead) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000);
  struct Hold {
    const char* what;
    std::function<void()> begin;
    std::function<void()> end;
  };
  const Hold holds[] = {
      {"a change being found out",
       [mid, this] {
         MoneyChanges::Track(MoneyChanges::NewId(), MoneyAccount::Fund(mid, money_.club()),
                             nullptr, [](const std::string&) { return MoneyOutcome::kUnknown; });
       },
       [] { MoneyChanges::ForgetAll(); }},
      {"Redis away", [this] { money_.RedisGoesDown(); },
       [this] { ASSERT_TRUE(money_.RedisComesBack()) << money_.error(); }},
  };
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.what);
    const std::string id = Change(true, true, mid, 30);
    hold.begin();
    EXPECT_FALSE(MoneyRowsPruner::Pass(kRetentionDays));
    EXPECT_TRUE(Kept("money_changes", id));
    hold.end();
    EXPECT_TRUE(MoneyRowsPruner::Pass(kRetentionDays));
    EXPECT_FALSE(Kept("money_changes", id));
  }
}

// A backlog larger than one job's batches goes in one pass, a batch at a time, and the rows of
// another server stay: they are that server's to judge.
TEST_F(MoneyRowsPrunerTest, WorksThroughABacklogAndLeavesAnotherServersRows) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000);
  const int backlog = MoneyRowsPruner::kBatch * MoneyRowsPruner::kBatchesPerJob + 1;
  std::string values;
  std::string ids;  // an SQL list: the player's rows of earlier tests are not this test's
  for (int n = 0; n < backlog; ++n) {
    const std::string id = MoneyChanges::NewId();
    values += (n == 0 ? "" : ",") + ChangeValues(id, true, true, mid, 30);
    ids += (n == 0 ? "'" : ",'") + id + "'";
  }
  InsertChanges(values);
  // Server 10 x ours: its ids begin with ours.
  const std::string others = std::to_string(g_server_id * 10) + "-0000000000000000-1";
  InsertChanges(ChangeValues(others, true, true, mid, 30));

  ASSERT_TRUE(MoneyRowsPruner::Pass(kRetentionDays));
  EXPECT_EQ("0", money_.Scalar("SELECT COUNT(*) FROM `money_changes` WHERE `id` IN (" + ids +
                               ")"));
  EXPECT_TRUE(Kept("money_changes", others));
  EXPECT_LE(backlog / MoneyRowsPruner::kBatch,
            money_.relay().QueriesSeen("DELETE FROM `money_changes`"))
      << "no statement deletes more than a batch";
  money_.Sql("DELETE FROM `money_changes` WHERE `id` = '" + others + "'");
}

}  // namespace
}  // namespace roomtest
