#pragma once
// Hands played on the players' real money: their club funds in the real MariaDB behind a relay
// that can lose, stall or hold back a chosen statement's answer (or on a MariaDB of the test
// program's own that the test pauses), their fund records in a Redis of the test's own
// (MoneyFaults). The seat `no` is player money_.Mid(no - 1) of the test's
// club, who holds 1000 before he sits down; the room's creator is money_.Mid(9), holding 1000.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "db/DataLayer.h"
#include "hand_fixture.h"
#include "harness/money_faults.h"
#include "harness/money_records.h"
#include "harness/money_test.h"
#include "src/money/MoneyChanges.h"
#include "support/eventually.h"

namespace roomtest {

class MoneyHandTest : public MoneyTest<HandTest> {
 protected:
  MoneyHandTest() = default;
  // The accounts on the pausable server instead (MoneyFaults::kPausable).
  explicit MoneyHandTest(MoneyFaults::Pausable pausable) : MoneyTest(pausable) {}

  int Mid(int no) { return money_.Mid(no - 1); }
  uid_type SeatedMid(int no) override { return static_cast<uid_type>(Mid(no)); }
  uid_type CreatorMid() override { return static_cast<uid_type>(money_.Mid(9)); }
  // How an operator reads the records of these tables: a hand's result and a buyer's insurance
  // rows tell chips at the table, not his account (MoneyRecords::Reading::PokerTables).
  MoneyRecords::Reading TableReading() {
    return MoneyRecords::Reading::PokerTables(static_cast<int>(CreatorMid()));
  }

  // The options of a table of the test's club, with a fee of `cost_rate` percent.
  proto::CProtoPlayType ClubOptions(int cost_rate = 0) const {
    proto::CProtoPlayType options = Options(6);
    options.mutable_m_comm()->set_m_club_id(money_.club());
    options.mutable_m_comm()->set_m_cost_rate(cost_rate);
    return options;
  }
  // Opens `mid`'s account for a table of `options`: 1000 of club fund, and 1000 room cards for
  // a gold room.
  void OpenFor(const proto::CProtoPlayType& options, int mid) {
    money_.Open(mid, 1000, options.m_dezhou().m_gold_type() == 0 ? 0 : 1000);
  }
  // HandTest::Table and Dealt on `options` (ClubOptions when none), each player's account and
  // the creator's opened first.
  TestDeZhouRoom* ClubTable(const std::vector<std::pair<int, fund_type>>& stacks,
                            const proto::CProtoPlayType& options,
                            const std::vector<std::string>& deal = {}) {
    OpenFor(options, static_cast<int>(CreatorMid()));
    for (const auto& [no, chips] : stacks) OpenFor(options, Mid(no));
    return Table(options, stacks, deal);
  }
  TestDeZhouRoom* ClubTable(const std::vector<std::pair<int, fund_type>>& stacks) {
    return ClubTable(stacks, ClubOptions());
  }
  TestDeZhouRoom* ClubDealt(const std::vector<std::pair<int, fund_type>>& stacks,
                            const proto::CProtoPlayType& options,
                            const std::vector<std::string>& deal = {}) {
    TestDeZhouRoom* room = ClubTable(stacks, options, deal);
    Start();
    WaitForTheFirstTurn(room);
    return room;
  }
  TestDeZhouRoom* ClubDealt(const std::vector<std::pair<int, fund_type>>& stacks) {
    return ClubDealt(stacks, ClubOptions());
  }

  // The accounts (club fund and room cards) of seats 1 to `seats` and the creator's, and the
  // chips on the table.
  fund_type Everything(TestDeZhouRoom* room, int seats = 3) {
    return ChipsOnTable(room) + Funds(seats);
  }
  fund_type Funds(int seats = 3) {
    const auto account = [this](int mid) { return money_.Fund(mid) + fund_type(money_.Gold(mid)); };
    fund_type total = account(static_cast<int>(CreatorMid()));
    for (int no = 1; no <= seats; ++no) total += account(Mid(no));
    return total;
  }

  // From now on the data layer is watched as the server watches it: a store that stops
  // answering is away until a check sees it back, which the test's loop is told of.
  void WatchTheDatabase() {
    DataLayer::getInstance()->WatchAvailability(
        [this](std::function<void()> task) { io_.post(std::move(task)); }, nullptr);
  }
  // The stores answer again, as the server's loop would be told (WatchTheDatabase first).
  bool StoresBack() {
    return testsupport::Eventually([this] {
      io_.poll();
      io_.restart();
      return DataLayer::getInstance()->Answering();
    });
  }

  // The database answers again and the retry finds the lost answers out; a statement held back
  // reaches the server only now, too late to change anything.
  void FindOut(testsupport::MySqlRelay::Fault fault) {
    money_.RestoreDatabase();
    EXPECT_TRUE(MoneyChanges::SettleAll());
    if (fault == testsupport::MySqlRelay::Fault::kHoldQuery) ReleaseHeld();
  }
  void ReleaseHeld() {
    money_.relay().ReleaseHeld();
    ASSERT_TRUE(money_.relay().AwaitAnswered());
  }
};

}  // namespace roomtest
