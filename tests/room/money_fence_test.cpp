// Fund and gold changes whose answers never come, against the real MariaDB behind a relay: the
// outcome is looked up by the change's id, never guessed; a look-up is a fence that a late copy
// of the change cannot pass; an outcome nobody can find out gates the player's account until
// the database answers again.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "harness/money_faults.h"
#include "harness/money_test.h"
#include "src/money/AccountStore.h"
#include "src/money/MoneyChanges.h"
#include "support/db_config.h"
#include "support/service_test.h"
#include "vantor2/mysql_wrapper.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

class MoneyFenceTest : public MoneyTest<> {
 protected:
  FundChange Credit(int mid, fund_type amount) {
    return FundChange::Of(mid, amount, money_.club(), 0, 0, 23, 1, 4, "room", "0", "0");
  }
  MoneyOutcome ChangeFund(int mid, fund_type amount) {
    fund_type after = 0;
    return AccountStore::Get().ChangeClubFund(Credit(mid, amount), &after);
  }
  MoneyOutcome ChangeGold(int mid, int amount) {
    int count = 0;
    return AccountStore::Get().ChangeCards(CardChange::Short(mid, amount, 4, "room", "0"), &count);
  }

};

// Each change commits and its answer is lost or comes too late: the store looks its id up at
// once and answers what truly happened; the statement ran once.
TEST_F(MoneyFenceTest, AChangeWhoseAnswerIsLostIsLookedUpAndFoundMade) {
  struct Case {
    const char* what;
    MySqlRelay::Fault fault;
    bool gold;
    int amount;
  };
  const Case cases[] = {
      {"a fund credit whose answer is lost", MySqlRelay::Fault::kLoseAnswer, false, 200},
      {"a fund debit whose answer is lost", MySqlRelay::Fault::kLoseAnswer, false, -300},
      {"a fund credit answered after the time-out", MySqlRelay::Fault::kStallAnswer, false, 50},
      {"a gold credit whose answer is lost", MySqlRelay::Fault::kLoseAnswer, true, 7},
      {"a gold debit answered after the time-out", MySqlRelay::Fault::kStallAnswer, true, -4},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int mid = money_.Mid(i++);
    money_.Open(mid, 1000, 10);
    money_.relay().Arm(c.fault, c.gold ? "CALL `ChangeCard`" : "`ChangeClubFund`");
    const MoneyOutcome outcome = c.gold ? ChangeGold(mid, c.amount) : ChangeFund(mid, c.amount);
    EXPECT_TRUE(money_.relay().Hit());
    EXPECT_EQ(MoneyOutcome::kApplied, outcome);
    EXPECT_EQ(c.gold ? fund_type(1000) : fund_type(1000 + c.amount), money_.Fund(mid));
    EXPECT_EQ(c.gold ? 10 + c.amount : 10, money_.Gold(mid));
    EXPECT_FALSE(MoneyChanges::Gated(c.gold ? MoneyAccount::Gold(mid)
                                            : MoneyAccount::Fund(mid, money_.club())));
  }
}

// A change held on its way while its client gives up: the look-up fences it out, and when it
// reaches the server afterwards it changes nothing.
TEST_F(MoneyFenceTest, ALookUpFencesOutTheChangeItFoundNotMade) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000, 10);
  for (bool gold : {false, true}) {
    SCOPED_TRACE(gold ? "gold" : "fund");
    money_.relay().Arm(MySqlRelay::Fault::kHoldQuery,
                       gold ? "CALL `ChangeCard`" : "`ChangeClubFund`");
    EXPECT_EQ(MoneyOutcome::kRefused, gold ? ChangeGold(mid, 5) : ChangeFund(mid, 100));
    money_.relay().ReleaseHeld();
    ASSERT_TRUE(money_.relay().AwaitAnswered());
    EXPECT_EQ(fund_type(1000), money_.Fund(mid));
    EXPECT_EQ(10, money_.Gold(mid));
  }
}

// What a dead process's statement still in flight can do after a look-up: a transaction that
// holds the id makes the look-up wait for its end, and the look-up then reports it.
TEST_F(MoneyFenceTest, ALookUpWaitsForATransactionHoldingTheIdAndReportsItsEnd) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000);
  testsupport::ServiceEndpoints ep;
  std::string error;
  ASSERT_TRUE(testsupport::ServiceEndpoints::Load(&ep, &error)) << error;
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "it commits" : "it rolls back");
    const std::string id = MoneyChanges::NewId();
    Database in_flight;
    ASSERT_TRUE(in_flight.Connect(testsupport::GameDbConfig(ep)));
    ASSERT_GE(in_flight.PExecute_("START TRANSACTION; INSERT INTO `money_changes`(`id`, `applied`) "
                                  "VALUES ('" +
                                  id +
                                  "', 1); UPDATE `club_members` SET `club_fund` "
                                  "= `club_fund` + 100 WHERE `mid` = " +
                                  std::to_string(mid)),
              0);
    auto look_up =
        std::async(std::launch::async, [&id] { return AccountStore::Get().ResolveChange(id); });
    // The look-up waits for the row the transaction holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (money_.Scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                         "'INSERT IGNORE INTO `money_changes`%" +
                         id + "%'") != "1") {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the look-up never waited";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(std::future_status::ready, look_up.wait_for(std::chrono::milliseconds(100)));
    ASSERT_GE(in_flight.PExecute_(commit ? "COMMIT" : "ROLLBACK"), 0);
    EXPECT_EQ(commit ? MoneyOutcome::kApplied : MoneyOutcome::kRefused, look_up.get());
    EXPECT_EQ(fund_type(commit ? 1100 : 1000), money_.Fund(mid));
    money_.Sql("UPDATE `club_members` SET `club_fund` = 1000 WHERE `mid` = " + std::to_string(mid));
  }
}

// A change id the server did not make (read back from what a third party may have written) is
// never put into a statement: the change is refused, nothing sent, nothing moved.
TEST_F(MoneyFenceTest, AChangeUnderAnIdTheServerDidNotMakeIsRefusedUnsent) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000, 10);
  const std::string id = "0-0-1' OR '1'='1";
  FundChange fund = Credit(mid, 100);
  fund.id = id;
  CardChange cards = CardChange::Short(mid, 5, 4, "room", "0");
  cards.id = id;
  fund_type after = 0;
  int count = 0;
  EXPECT_EQ(MoneyOutcome::kRefused, AccountStore::Get().ChangeClubFund(fund, &after));
  EXPECT_EQ(MoneyOutcome::kRefused, AccountStore::Get().ChangeCards(cards, &count));
  EXPECT_EQ(0, money_.relay().QueriesSeen("0-0-1'")) << "nothing sent";
  EXPECT_EQ(fund_type(1000), money_.Fund(mid));
  EXPECT_EQ(10, money_.Gold(mid));
}

// Nobody can tell what became of a change: the account is gated (its later changes refused,
// other accounts go on) until the database answers and the retry finds it out.
TEST_F(MoneyFenceTest, AnOutcomeNobodyCanTellGatesTheAccountUntilFoundOut) {
  const int mid = money_.Mid(0);
  const int other = money_.Mid(1);
  money_.Open(mid, 1000);
  money_.Open(other, 1000);
  const MoneyAccount account = MoneyAccount::Fund(mid, money_.club());
  money_.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "`ChangeClubFund`", 1, true);
  EXPECT_EQ(MoneyOutcome::kUnknown, ChangeFund(mid, -200));
  EXPECT_EQ(fund_type(800), money_.Fund(mid)) << "it did commit";
  EXPECT_TRUE(MoneyChanges::Gated(account));

  EXPECT_FALSE(MoneyChanges::SettleAll()) << "the database cannot answer yet";
  money_.RestoreDatabase();
  EXPECT_EQ(MoneyOutcome::kApplied, ChangeFund(other, 5)) << "another account goes on";
  money_.CutDatabase();
  EXPECT_EQ(MoneyOutcome::kRefused, ChangeFund(mid, -100)) << "gated";
  EXPECT_TRUE(MoneyChanges::Gated(account));

  money_.RestoreDatabase();
  // The next change of the account finds the first out, then is made.
  EXPECT_EQ(MoneyOutcome::kApplied, ChangeFund(mid, -100));
  EXPECT_FALSE(MoneyChanges::Gated(account));
  EXPECT_EQ(fund_type(700), money_.Fund(mid));
  EXPECT_EQ(0u, MoneyChanges::Count());
}

}  // namespace
}  // namespace roomtest
