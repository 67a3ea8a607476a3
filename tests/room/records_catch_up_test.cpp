// A loss of Redis noted while the tables of this run hold many fund records: every record is
// written again, but a bounded round trip at a time, one per turn of the event loop, so that
// the other tables play on meanwhile; the money paths that need a record wait for the catch-up;
// and the next start, a process of its own, refunds exactly what the tables held. Checked against
// the real MariaDB (behind a relay) and a Redis of the test's own, the loop played by a queue
// of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "harness/money_records.h"
#include "harness/money_test.h"
#include "harness/watched_store.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"

namespace roomtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGoldType = 1;    // gold: refunded to the player's count whatever the club
constexpr int kClubs = 2000;    // clubs of records for each player
constexpr int kSeats = 9;       // records a table writes together
constexpr size_t kMostRecordsARoundTrip = 2000;

// Counts the round trips to Redis the store below makes, and the records each writes.
class RoundTrips : public WatchedStore {
 public:
  using WatchedStore::WatchedStore;

  int WriteTableFunds(const std::vector<TableFund>& funds) override {
    ++round_trips;
    largest = std::max(largest, funds.size());
    return WatchedStore::WriteTableFunds(funds);
  }
  int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund,
                    std::string* pending) override {
    ++round_trips;
    return WatchedStore::ReadTableFund(club_id, mid, gold_type, fund, pending);
  }
  int ListTableFunds(std::string* cursor, std::vector<std::string>* keys) override {
    ++round_trips;
    return WatchedStore::ListTableFunds(cursor, keys);
  }

  int round_trips = 0;
  size_t largest = 0;  // records in one write
};

class RecordsCatchUpTest : public MoneyTest<> {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(records_.Started()) << records_.error();
    // The event loop: each task queued is one turn.
    MoneyChanges::SetLater([this](int, std::function<void()> task) { loop_.push_back(task); });
  }
  void TearDown() override { MoneyChanges::SetLater(nullptr); }

  // The tables of this run hold, of each player, `claim` in his gold record of each club:
  // written as hands write them, a table's seats at a time.
  void TablesHold(fund_type claim) {
    std::vector<AccountStore::TableFund> table;
    for (int club = 1; club <= kClubs; ++club) {
      for (int i = 0; i < kPlayers; ++i) {
        table.push_back(AccountStore::TableFund::Of(club, money_.Mid(i), claim, kGoldType,
                                                    FundRecords::NewTable()));
        if (table.size() < kSeats) continue;
        ASSERT_TRUE(FundRecords::StoreAll(table));
        table.clear();
      }
    }
    if (!table.empty()) ASSERT_TRUE(FundRecords::StoreAll(table));
  }

  // Runs the loop's turns until none is left; what each turn sent to Redis, and how long the
  // longest took.
  struct Turns {
    int turns = 0;
    int most_round_trips = 0;
    Clock::duration longest{};
    Clock::duration total{};
  };
  Turns RunTheLoop(RoundTrips* counted) {
    Turns turns;
    while (!loop_.empty()) {
      std::function<void()> task = loop_.front();
      loop_.pop_front();
      const int before = counted->round_trips;
      const Clock::time_point start = Clock::now();
      task();
      const Clock::duration took = Clock::now() - start;
      ++turns.turns;
      turns.most_round_trips = std::max(turns.most_round_trips, counted->round_trips - before);
      turns.longest = std::max(turns.longest, took);
      turns.total += took;
    }
    return turns;
  }

  static constexpr int kPlayers = 10;
  MoneyRecords records_{&money_, {}};
  std::deque<std::function<void()>> loop_;
};

// 20,000 records held when Redis restarts empty: the catch-up writes them all again, each turn
// of the loop at most one round trip of at most 2000 records; a buy-in meanwhile is refused
// rather than booked beside a record not written yet; and the next start gives each player back
// exactly what the tables held of him.
TEST_F(RecordsCatchUpTest, ManyRecordsAreWrittenAgainOneBoundedRoundTripAtATime) {
  for (int i = 0; i < kPlayers; ++i) money_.Open(money_.Mid(i), 1000, 100);
  EXPECT_EQ(0, money_.RefundAtStart());
  ASSERT_NO_FATAL_FAILURE(TablesHold(3));
  ASSERT_EQ(kPlayers * kClubs, money_.Records());

  RoundTrips counted(&AccountStore::Get());
  AccountStore* previous = AccountStore::Install(&counted);
  money_.RedisGoesDown();
  ASSERT_TRUE(money_.RedisComesBackWith("")) << money_.error();
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(FundRecords::CatchUp()) << "not all at once";
  const Clock::duration first = Clock::now() - start;
  EXPECT_LE(counted.round_trips, 1);
  TableFundBooking booking(money_.club(), money_.Mid(0), 0, FundRecords::NewTable());
  EXPECT_FALSE(booking.Write(50, MoneyChanges::NewId())) << "a buy-in waits for the catch-up";

  const Turns turns = RunTheLoop(&counted);
  AccountStore::Install(previous);
  EXPECT_LE(turns.most_round_trips, 1) << "one round trip a turn";
  EXPECT_LE(counted.largest, kMostRecordsARoundTrip);
  EXPECT_GE(turns.turns, kPlayers * kClubs / static_cast<int>(kMostRecordsARoundTrip));
  EXPECT_TRUE(FundRecords::CatchUp());
  EXPECT_EQ(kPlayers * kClubs, money_.Records());
  std::cout << "catch-up of " << kPlayers * kClubs << " records: " << turns.turns + 1
            << " turns, longest "
            << std::chrono::duration<double, std::milli>(std::max(first, turns.longest)).count()
            << " ms, total "
            << std::chrono::duration<double, std::milli>(first + turns.total).count() << " ms\n";

  EXPECT_EQ(kPlayers * kClubs, money_.RestartInANewProcess(records_.database()))
      << money_.error();
  for (int i = 0; i < kPlayers; ++i) {
    EXPECT_EQ(100 + 3 * kClubs, money_.Gold(money_.Mid(i))) << "player " << i;
  }
  EXPECT_EQ(0, money_.Records());
}

}  // namespace
}  // namespace roomtest
