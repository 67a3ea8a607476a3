// The jackpot and the reservoir while the database stalls: the real client meets a MariaDB of the
// test's own, paused just before a pool change goes and resumed once the statement, its look-up
// or the money retry's first round too was given up (DatabaseStall); the statement then runs on
// the server, its client gone. Whatever the moment, the pools end changed exactly as the room was
// told (prizes paid out of the jackpot are taken from it once, and given back when none were
// paid; a change counted as made is made once), after the retry and again after the next start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <tuple>

#include "harness/database_stall.h"
#include "harness/money_test.h"
#include "hundred/HundredRoom.h"
#include "src/money/MoneyChanges.h"

namespace roomtest {
namespace {

// A change of the pools, which hold 1000 in the jackpot and 500 in the reservoir.
struct PoolPath {
  const char* name;
  bool jackpot;  // else the reservoir
  double change;
};

void PrintTo(const PoolPath& path, std::ostream* out) { *out << path.name; }

const PoolPath kPaths[] = {
    {"JackpotPrizes", true, -300},
    {"ABankersShareIntoTheJackpot", true, 200},
    {"AReservoirPayment", false, -100},
};

class StalledPoolsTest : public MoneyTest<::testing::TestWithParam<std::tuple<PoolPath, Stall>>> {
 protected:
  StalledPoolsTest() : MoneyTest(MoneyFaults::kPausable) {}
  void TearDown() override { money_.Sql("DELETE " + row_); }

  double Pool(const std::string& column) {
    return std::stod(money_.Scalar("SELECT `" + column + "` " + row_));
  }

  // A money type of this process's own: its row is nobody else's.
  const int type_ = 900000 + static_cast<int>(getpid() % 90000);
  const std::string row_ = "FROM `texas_100_game_config` WHERE `type` = " + std::to_string(type_);
};

TEST_P(StalledPoolsTest, ChangesThePoolsOnceAsTheRoomTookIt) {
  const auto& [path, moment] = GetParam();
  SCOPED_TRACE(Describe(moment));
  ASSERT_EQ("", money_.Sql("REPLACE INTO `texas_100_game_config` (`type`, `jackpot`, "
                           "`reservoir`) VALUES (" +
                           std::to_string(type_) + ", 1000, 500)"));
  int answer = 0;
  {
    DatabaseStall stall(&money_, moment, DatabaseStall::From::kNow);
    answer = path.jackpot ? HundredRoom::UpdatePrizePool(path.change, type_)
                          : HundredRoom::UpdateStorePool(path.change, type_);
    EXPECT_TRUE(stall.PathDone()) << "its answer was lost";
  }
  // What the room was told: made (prizes paid, a credit or a payment counted) or not.
  const double moved = answer == 0 ? path.change : 0;
  // A structured binding cannot be captured in C++17 (clang refuses it): the pool is named.
  const bool jackpot = path.jackpot;
  const auto expect_pools = [&](const char* when) {
    EXPECT_EQ(jackpot ? 1000 + moved : 1000, Pool("jackpot")) << when;
    EXPECT_EQ(jackpot ? 500 : 500 + moved, Pool("reservoir")) << when;
  };
  MoneyFaults::RetryRounds();
  EXPECT_EQ(0u, MoneyChanges::Count()) << "everything found out";
  expect_pools("after the retry");
  money_.Restart();
  expect_pools("after the next start");
}

INSTANTIATE_TEST_SUITE_P(PathsAndMoments, StalledPoolsTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::ValuesIn(kStalls)),
                         [](const ::testing::TestParamInfo<std::tuple<PoolPath, Stall>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  TestNameOf(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace roomtest
