// The largest records a hundred-player room builds from play: a round in which a hundred players
// stake on every area, in stakes as long as a player may write them. Every record runs on the
// real schema and no statement is longer than a packet to the logger.

#include <algorithm>
#include <iostream>

#include "Common/Tracer.h"
#include "stakes_fixture.h"
#include "support/log_capture.h"

namespace hundredtest {
namespace {

class RecordSizesTest : public StakesTest {};

TEST_F(RecordSizesTest, AFullRoundOfAHundredPlayersIsRecordedWhole) {
  testsupport::LogCapture log;
  SetConfigRow(kFund, {{"bet_max", "1000"}});
  RoomUnderTest* room = OpenRoom();
  std::vector<uid_type> mids;
  for (uid_type mid = 3001; mid <= 3100; ++mid) mids.push_back(mid);
  const std::vector<FakePlayer*> players = Members(room, mids, 500);
  AdvanceTo(RoundAt(1, kBetting));
  const std::string stake = "1." + std::string(16, '0');  // 18 characters
  int accepted = 0;
  for (FakePlayer* p : players) {
    accepted += Bet(p, 4, {{2, stake}, {3, stake}, {4, stake}, {5, stake}}).err() == 0;
  }
  EXPECT_GT(accepted, 0);
  AdvanceTo(RoundAt(2, kBetting));  // the round settled and recorded, the next one begun

  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
  EXPECT_EQ(0, log.Count(google::GLOG_ERROR, "does not fit one packet")) << log.Dump();
  size_t longest = 0;
  std::string table;
  for (const std::string& sql : logger_->Statements()) {
    if (sql.size() <= longest) continue;
    longest = sql.size();
    table = sql.substr(0, 80);
  }
  EXPECT_LE(longest, Tracer::LongestRecord());
  RecordProperty("longest_statement_bytes", static_cast<int>(longest));
  std::cout << accepted << " players staked; longest statement: " << longest << " bytes, "
            << table << std::endl;
}

}  // namespace
}  // namespace hundredtest
