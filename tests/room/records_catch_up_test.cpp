// A loss of Redis noted while the tables of this run hold many fund records: every record is
// written again, but a bounded round trip at a time, one per turn of the event loop, so that
// the other tables play on meanwhile; the money paths that need a record wait for the catch-up;
// and the next start, a process of its own, refunds exactly what the tables held. A Redis that
// refuses connections meanwhile is waited for, not tried again on every turn. Checked against
// the real MariaDB (behind a relay) and a Redis of the test's own, the loop played by a queue
// of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/money_records.h"
#include "harness/money_test.h"
#include "harness/watched_store.h"
#include "support/log_capture.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/money/ParkedFunds.h"
#include "src/money/SettledChanges.h"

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
    const int failed = WatchedStore::WriteTableFunds(funds);
    if (failed == 0) {
      stored.emplace_back();
      for (const TableFund& f : funds) stored.back().push_back({f.club_id, f.mid});
    }
    return failed;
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
  // The records (club, player) of each write Redis stored, in order.
  std::vector<std::vector<std::pair<int, int>>> stored;

  // The last stored write of the record; -1 when none was.
  int StoredIn(int club_id, int mid) const {
    for (int n = static_cast<int>(stored.size()) - 1; n >= 0; --n) {
      for (const auto& record : stored[n]) {
        if (record == std::make_pair(club_id, mid)) return n;
      }
    }
    return -1;
  }
};

class RecordsCatchUpTest : public MoneyTest<> {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(records_.Started()) << records_.error();
    // The event loop: each task queued for its next turn is one turn. The money retry's rounds,
    // seconds apart, are the test's to run.
    MoneyChanges::SetLater([this](int delay_ms, std::function<void()> task) {
      (delay_ms == 0 ? loop_ : rounds_).push_back(task);
    });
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

  // The catch-up once Redis takes writes again, as the server runs it, and every turn it queues,
  // through `counted`: nothing is due afterwards.
  void CatchUpCounted(RoundTrips* counted) {
    AccountStore* previous = AccountStore::Install(counted);
    FundRecords::CatchUp();
    RunTheLoop(counted);
    AccountStore::Install(previous);
    EXPECT_TRUE(FundRecords::CatchUp());
  }

  // Runs at most `most` turns of the loop, each a task it queued: how many it ran.
  int RunTurns(int most) {
    int turns = 0;
    for (; turns < most && !loop_.empty(); ++turns) {
      std::function<void()> task = loop_.front();
      loop_.pop_front();
      task();
    }
    return turns;
  }

  static constexpr int kPlayers = 10;
  MoneyRecords records_{&money_, {}};
  std::deque<std::function<void()>> loop_;
  std::deque<std::function<void()>> rounds_;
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

// Redis killed while the tables hold records: the loss is noted as the link drops, and every
// command fails at once, the connection refused. The catch-up and the sweep of stale records
// the loss calls for wait for the link to be made again: the loop runs a turn or two and is
// idle, however many turns it is given, and the log says so once, not once a try. A table
// writing meanwhile leaves its record due without a try of the catch-up, and the money retry's
// rounds try neither the catch-up nor the payments that must name themselves in a record first
// (the claim of a table that let its player go, a credit of money owed). Redis starts again
// empty: the catch-up writes every record again, the one written meanwhile as the table last
// wrote it, the retry pays both payments once, and the next start refunds exactly the rest.
TEST_F(RecordsCatchUpTest, ARedisRefusingConnectionsIsWaitedForNotTriedOnEveryTurn) {
  constexpr int kTurnsGiven = 1000;
  for (int i = 0; i < kPlayers; ++i) money_.Open(money_.Mid(i), 1000, 100);
  EXPECT_EQ(0, money_.RefundAtStart());
  std::vector<AccountStore::TableFund> table;
  const int64_t serial = FundRecords::NewTable();
  for (int i = 0; i < kPlayers; ++i) {
    table.push_back(AccountStore::TableFund::Of(1, money_.Mid(i), 3, kGoldType, serial));
  }
  ASSERT_TRUE(FundRecords::StoreAll(table));
  const int owed_to = money_.Mid(2);
  ASSERT_TRUE(FundRecords::Add(money_.club(), owed_to, 7, ParkedFunds::kClubFundOwed));

  testsupport::LogCapture log;
  money_.RedisGoesDown();
  EXPECT_FALSE(FundRecords::CatchUp());
  EXPECT_LE(RunTurns(kTurnsGiven), 2) << "the loop goes on trying while Redis refuses connections";
  table[0].fund = 5;
  EXPECT_FALSE(FundRecords::StoreAll({table[0]}));
  const int let_go = money_.Mid(1);
  const FundRecords::Credit paid_back =
      FundRecords::CreditOf(CardChange::Full(1, let_go, 3, 0, 1, 4, "room", "0"));
  FundRecords::RetryClaim(FundRecords::Holder{1, let_go, kGoldType, serial},
                          [paid_back](fund_type) { return paid_back; });
  fund_type after = 0;
  EXPECT_FALSE(SettledChanges::PayClaimed(
      FundChange::Of(owed_to, 7, money_.club(), 0, 0, 23, 1, 17, "room", "0", "0"), &after));
  for (int round = 0; round < 3 && !rounds_.empty(); ++round) {
    std::function<void()> task = rounds_.front();
    rounds_.pop_front();
    task();
  }
  EXPECT_EQ(0, RunTurns(kTurnsGiven));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "wait for Redis")) << log.Dump();
  EXPECT_EQ(0, log.Count(google::GLOG_ERROR, "not stored")) << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "not paid now")) << "the credit's own try alone\n"
                                                                << log.Dump();
  EXPECT_EQ(100, money_.Gold(let_go));
  EXPECT_EQ(fund_type(1000), money_.Fund(owed_to));

  ASSERT_TRUE(money_.RedisComesBackWith("")) << money_.error();
  // What the server runs once the link is made again, then the turns it queues.
  FundRecords::CatchUp();
  MoneyChanges::RetryNow();
  RunTurns(kTurnsGiven);
  EXPECT_TRUE(FundRecords::CatchUp());
  EXPECT_EQ(100 + 3, money_.Gold(let_go)) << "the claim is paid once Redis is back";
  EXPECT_EQ(fund_type(1000 + 7), money_.Fund(owed_to)) << "the credit is paid once Redis is back";
  EXPECT_EQ(kPlayers - 1, money_.Records());
  EXPECT_EQ(kPlayers - 1, money_.RestartInANewProcess(records_.database())) << money_.error();
  EXPECT_EQ(100 + 5, money_.Gold(money_.Mid(0)));
  for (int i = 1; i < kPlayers; ++i) {
    EXPECT_EQ(100 + 3, money_.Gold(money_.Mid(i))) << "player " << i;
  }
}

// While Redis is down a hand writes its records together, one of them a claim added beside what
// the record holds (read first, and Redis cannot be read), and more tables write theirs: all of
// it is due, the hand's records first, more than one round trip carries. Redis comes back out of
// memory: the first round trip reads the record for the addition, making it the whole write it
// is, and Redis refuses the writes. The hand's records stay due together: once Redis takes
// writes again they are written in one round trip, the addition not apart from the others.
TEST_F(RecordsCatchUpTest, RecordsDueTogetherStayTogetherWhenTheirRoundTripIsRefused) {
  for (int i = 0; i < kPlayers; ++i) money_.Open(money_.Mid(i), 1000, 100);
  EXPECT_EQ(0, money_.RefundAtStart());
  money_.RedisGoesDown();
  std::vector<AccountStore::TableFund> hand = {
      AccountStore::TableFund::Of(money_.club(), money_.Mid(0), 3, kGoldType,
                                  FundRecords::NewTable()),
      AccountStore::TableFund::Of(money_.club(), money_.Mid(1), 4, kGoldType,
                                  FundRecords::kAddedClaim)};
  EXPECT_FALSE(FundRecords::StoreAll(hand));
  std::vector<AccountStore::TableFund> table;
  for (int club = 2; club < 2 + static_cast<int>(kMostRecordsARoundTrip) / kSeats + 2; ++club) {
    const int64_t serial = FundRecords::NewTable();
    for (int seat = 0; seat < kSeats; ++seat) {
      table.push_back(AccountStore::TableFund::Of(club, money_.Mid(seat), 5, kGoldType, serial));
    }
    EXPECT_FALSE(FundRecords::StoreAll(table));
    table.clear();
  }
  ASSERT_GT(FundRecords::DueCount(), kMostRecordsARoundTrip);

  ASSERT_TRUE(money_.RedisComesBack()) << money_.error();
  ASSERT_TRUE(money_.redis().RefuseWrites(true));
  EXPECT_FALSE(FundRecords::CatchUp());
  RunTurns(100);
  ASSERT_TRUE(loop_.empty());
  ASSERT_GT(FundRecords::DueCount(), kMostRecordsARoundTrip) << "every write refused";
  ASSERT_TRUE(money_.redis().RefuseWrites(false));

  RoundTrips counted(&AccountStore::Get());
  CatchUpCounted(&counted);
  const int first = counted.StoredIn(money_.club(), money_.Mid(0));
  ASSERT_NE(-1, first);
  EXPECT_EQ(first, counted.StoredIn(money_.club(), money_.Mid(1)))
      << "the hand's records in one round trip";
  EXPECT_EQ(fund_type(4), money_.Claim(money_.Mid(1), kGoldType).value_or(0));
}

// What fell due while Redis refused writes goes a round trip at a time once it takes them again,
// each round trip carrying what fits of it: the records written together as a whole, the oldest
// group first (whatever their players), the next group waiting for the next round trip when it
// does not fit, one larger than a round trip carries alone; then the records due on their own,
// each read first (an addition) counting as a read.
TEST_F(RecordsCatchUpTest, WhatIsDueGoesAGroupWholeAndTheOldestFirst) {
  constexpr int kReadCost = 32;  // the round trip's units a read takes
  EXPECT_EQ(0, money_.RefundAtStart());
  ASSERT_TRUE(money_.redis().RefuseWrites(true));
  // Records of `count` players written together from club `first_club` on, `kPlayers` a club.
  const auto group = [&](int first_club, int count) {
    std::vector<AccountStore::TableFund> funds;
    const int64_t serial = FundRecords::NewTable();
    for (int n = 0; n < count; ++n) {
      funds.push_back(AccountStore::TableFund::Of(first_club + n / kPlayers,
                                                  money_.Mid(n % kPlayers), 5, kGoldType,
                                                  serial));
    }
    EXPECT_FALSE(FundRecords::StoreAll(funds));
    return funds.size();
  };
  const size_t oldest = group(3000, 1500);
  const size_t next = group(1000, 1000);
  const size_t larger = group(2000, 2500);
  constexpr int kAdded = 100;  // records of club 1 up, due on their own
  for (int n = 0; n < kAdded; ++n) {
    EXPECT_FALSE(FundRecords::Add(1 + n / kPlayers, money_.Mid(n % kPlayers), 2, kGoldType));
  }
  ASSERT_TRUE(money_.redis().RefuseWrites(false));

  RoundTrips counted(&AccountStore::Get());
  CatchUpCounted(&counted);
  const size_t added_first = (kMostRecordsARoundTrip + kReadCost - 1) / kReadCost;
  std::vector<size_t> sizes;
  for (const auto& round_trip : counted.stored) sizes.push_back(round_trip.size());
  EXPECT_EQ((std::vector<size_t>{oldest, next, larger, added_first, kAdded - added_first}),
            sizes);
  // Each group whole in its round trip: its first and last record there.
  EXPECT_EQ(0, counted.StoredIn(3000, money_.Mid(0)));
  EXPECT_EQ(0, counted.StoredIn(3149, money_.Mid(9)));
  EXPECT_EQ(1, counted.StoredIn(1000, money_.Mid(0)));
  EXPECT_EQ(1, counted.StoredIn(1099, money_.Mid(9)));
  EXPECT_EQ(2, counted.StoredIn(2000, money_.Mid(0)));
  EXPECT_EQ(2, counted.StoredIn(2249, money_.Mid(9)));
  EXPECT_EQ(3, counted.StoredIn(1, money_.Mid(0)));
  EXPECT_EQ(4, counted.StoredIn(10, money_.Mid(9)));
}

}  // namespace
}  // namespace roomtest
