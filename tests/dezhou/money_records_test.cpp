// A hold'em table's gold_log records as an operator reconciles them: real funds in MariaDB,
// the fund records in Redis, the record worker running as in the server, and every record run
// by the stand-in logger against the real schema. Each player's records come in the order of
// his money moves and chain: a move that changes his fund starts from the fund the previous
// record stated, a move made at the table (a hand's result, a fee) leaves it where it was.

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "hand_fixture.h"
#include "harness/data_layer_connection.h"
#include "harness/real_accounts.h"
#include "src/RecordWorker.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

class MoneyRecordsTest : public HandTest {
 protected:
  void SetUp() override {
    std::string error;
    if (!accounts_.Start(io_, real_store_, &error)) VANTOR_SERVICE_UNAVAILABLE(error);
    for (uid_type mid : Mids()) {
      DataLayerExec(Account("REPLACE INTO club_members (club_id, mid, club_fund) VALUES "
                            "(%d, %d, 1000)", mid));
    }
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    for (uid_type mid : Mids()) {
      DataLayerExec(Account("DELETE FROM club_members WHERE club_id = %d AND mid = %d", mid));
    }
  }

  static std::vector<uid_type> Mids() { return {kCreator, MidOf(1), MidOf(2)}; }
  static std::string Account(const char* format, uid_type mid) {
    char text[200];
    snprintf(text, sizeof text, format, kClub, static_cast<int>(mid));
    return text;
  }

  // Every player's gold_log records as the logger got them: (type, change, after_gold).
  struct Row {
    int type;
    double change;
    double after;
  };
  std::map<int, std::vector<Row>> RowsByPlayer() const {
    static const std::regex value(
        R"(.*gold_log`.*VALUE\(\s*\d+,\s*(\d+),\s*(-?[\d.]+),\s*(-?[\d.]+),\s*-?[\d.]+,\s*(\d+),.*)");
    std::map<int, std::vector<Row>> rows;
    for (const std::string& sql : logger_.Statements()) {
      std::smatch m;
      if (!std::regex_match(sql, m, value)) continue;
      rows[std::stoi(m[1])].push_back({std::stoi(m[4]), std::stod(m[2]), std::stod(m[3])});
    }
    return rows;
  }

  RealAccounts accounts_;
  SqlCapture& logger_ = accounts_.logger();
  bool started_ = false;
};

TEST_F(MoneyRecordsTest, EachPlayersRecordsChainFromHisBuyInToHisStandUp) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 200}, {2, 300}});
  Fold(1);
  for (int step = 0; step < 10 && room->game_state_ == RoomInterface::Playing; ++step) {
    AdvanceMs(500);
  }
  ASSERT_NE(RoomInterface::Playing, room->game_state_) << "the hand is over";
  for (int no : {1, 2}) {
    Send(At(no), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    ASSERT_EQ(0, At(no)->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err());
  }
  RecordWorker::Get().Drain();
  EXPECT_EQ("", logger_.Failures());

  // The moves that change a fund: the buy-in (3), the stand-up's refund (4) and a fee credited
  // to the creator (17). The hand's result (15) and a player's fee row (17) are made at the
  // table: his fund stays where his last move left it.
  const std::map<int, std::vector<Row>> rows = RowsByPlayer();
  for (int no : {1, 2}) {
    SCOPED_TRACE(no);
    const auto found = rows.find(static_cast<int>(MidOf(no)));
    ASSERT_NE(rows.end(), found);
    const std::vector<Row>& his = found->second;
    ASSERT_GE(his.size(), 3u);
    EXPECT_EQ(3, his.front().type);
    EXPECT_EQ(4, his.back().type);
    double fund = 1000;
    bool result_seen = false;
    for (const Row& row : his) {
      const bool at_table = row.type == 15 || row.type == 17;
      if (!at_table) fund += row.change;
      EXPECT_DOUBLE_EQ(fund, row.after) << "type " << row.type << " change " << row.change;
      result_seen = result_seen || row.type == 15;
    }
    EXPECT_TRUE(result_seen) << "the hand's result is recorded";
    EXPECT_DOUBLE_EQ(fund, std::stod(DataLayerScalar(Account(
                               "SELECT club_fund FROM club_members WHERE club_id = %d AND "
                               "mid = %d", MidOf(no)))));
  }
}

}  // namespace
}  // namespace roomtest
