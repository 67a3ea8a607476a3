// The jackpot and the reservoir when a change's answer is lost, on the real MariaDB behind a
// relay: a jackpot debit for prizes counts as not made (no prize is paid) and is given back if it
// was; a credit or a reservoir change counts as made and is made once, later if it was not.
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness/money_faults.h"
#include "harness/money_test.h"
#include "hundred/HundredRoom.h"
#include "src/money/MoneyChanges.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

TEST(PoolsPaidOnceTest, APoolChangeWhoseAnswerIsLostIsMadeExactlyOnce) {
  MoneyFaults money;
  if (!MoneyStarted(money)) return;
  // A money type of this process's own: its row is nobody else's.
  const int type = 900000 + static_cast<int>(getpid() % 90000);
  const std::string row = "FROM `texas_100_game_config` WHERE `type` = " + std::to_string(type);
  struct Case {
    const char* what;
    bool jackpot;
    double change;
    MySqlRelay::Fault fault;
    bool found_at_once;
    int answer;        // UpdatePrizePool's or UpdateStorePool's
    double meanwhile;  // the pool before the retry
    double finally;    // and after it
  };
  const Case cases[] = {
      {"prizes taken, looked up at once", true, -300, MySqlRelay::Fault::kLoseAnswer, true, 0, 700,
       700},
      {"prizes taken, not found out: no prizes, given back", true, -300,
       MySqlRelay::Fault::kLoseAnswer, false, -1, 700, 1000},
      {"banker's share credited, not found out", true, 200, MySqlRelay::Fault::kLoseAnswer, false,
       0, 1200, 1200},
      {"banker's share never arrived: made by the retry", true, 200, MySqlRelay::Fault::kHoldQuery,
       false, 0, 1000, 1200},
      {"reservoir pays a loss, stalled and not found out", false, -100,
       MySqlRelay::Fault::kStallAnswer, false, 0, 400, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ("", money.Sql("REPLACE INTO `texas_100_game_config` (`type`, `jackpot`, "
                            "`reservoir`) VALUES (" +
                            std::to_string(type) + ", 1000, 500)"));
    const std::string column = c.jackpot ? "jackpot" : "reservoir";
    money.relay().Arm(c.fault, "`ChangePools`", 1, !c.found_at_once);
    const int answer = c.jackpot ? HundredRoom::UpdatePrizePool(c.change, type)
                                 : HundredRoom::UpdateStorePool(c.change, type);
    EXPECT_EQ(c.answer, answer);
    EXPECT_EQ(c.meanwhile, std::stod(money.Scalar("SELECT `" + column + "` " + row)));
    money.RestoreDatabase();
    EXPECT_TRUE(MoneyChanges::SettleAll());
    if (c.fault == MySqlRelay::Fault::kHoldQuery) {
      money.relay().ReleaseHeld();
      ASSERT_TRUE(money.relay().AwaitAnswered());
    }
    EXPECT_EQ(c.finally, std::stod(money.Scalar("SELECT `" + column + "` " + row)));
    EXPECT_EQ(0u, MoneyChanges::Count());
  }
  money.Sql("DELETE " + row);
}

}  // namespace
}  // namespace roomtest
