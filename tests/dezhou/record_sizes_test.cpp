// The largest records a hold'em table builds from play: the longest hand nine players can make
// (every raise the smallest one, from the big blind up to all of a full buy-in) and the room's
// row after it, each player with the longest name an account has. Every record runs on the
// real schema, whatever its length, and no statement is longer than a packet to the logger.

#include <algorithm>
#include <string>

#include "Common/Tracer.h"
#include "hand_fixture.h"
#include "harness/data_layer_connection.h"
#include "harness/sql_capture.h"
#include "support/log_capture.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

class RecordSizesTest : public HandTest {
 protected:
  void SetUp() override {
    HandTest::SetUp();
    std::string error;
    if (!ConnectDataLayer(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
    ASSERT_TRUE(sql_.Connect(&error, "vantor_app_log")) << error;
    clock_.AdvanceToThisProcessTime();  // desks of this process's own
  }
  // The length of the longest value of `column` the play log keeps of the room's desk.
  static size_t Stored(const char* table, const char* column, int64_t desk) {
    const std::string bytes = DataLayerScalar(
        std::string("SELECT MAX(LENGTH(`") + column + "`)) FROM `vantor_play_log`.`" + table +
        "` WHERE `desk_guid` = " + std::to_string(desk));
    return bytes.empty() ? 0 : std::stoul(bytes);
  }

  SqlCapture sql_;
};

TEST_F(RecordSizesTest, TheLongestHandAndItsRoomRowAreRecordedWhole) {
  testsupport::LogCapture log;
  std::vector<std::pair<int, fund_type>> stacks;
  for (int no = 1; no <= 9; ++no) stacks.push_back({no, 400});
  // Names of 64 characters of four bytes, the longest an account's name column holds.
  std::string name;
  for (int i = 0; i < 64; ++i) name += "\xF0\x9F\x82\xA1";
  for (int no = 1; no <= 9; ++no) Player(MidOf(no))->login_data().set_nickname(name);
  TestDeZhouRoom* room = Dealt(Options(9), stacks);
  const int64_t desk = room->GetDeskID();

  // Every raise the smallest there is, round the table, until a raise would take all of a stack;
  // then everybody goes all in. A raise puts in what the seat adds.
  const auto add = [&](int no, fund_type to) {
    Raise(no, (to - room->GetSeatHandStake(room->GetSeat(no))).str(1));
  };
  for (fund_type to = 4; to < fund_type(400); to += fund_type(2)) {
    const int turn = Turn(room);
    add(turn, to);
    ASSERT_NE(turn, Turn(room)) << "the raise to " << to << " was refused";
  }
  for (int step = 0; step < 9 && room->GetGameState() == RoomInterface::Playing; ++step) {
    const int turn = Turn(room);
    Raise(turn, fund_type(Stack(room, turn)).str(1));
    BoardDelay();
  }
  UntilSettled(room);
  ASSERT_NE(RoomInterface::Playing, room->GetGameState());
  AdvanceStepwiseMs(10000, 1000);  // the board run out, the result shown and recorded

  EXPECT_EQ("", sql_.Failures());
  EXPECT_EQ(0, log.Count(google::GLOG_ERROR, "does not fit one packet")) << log.Dump();
  size_t longest = 0;
  for (const std::string& sql : sql_.Statements()) longest = std::max(longest, sql.size());
  EXPECT_LE(longest, Tracer::LongestRecord());

  const size_t hand = Stored("game_log", "text_data", desk) + Stored("game_log", "data", desk) +
                      Stored("game_log", "brief", desk);
  const size_t room_row = Stored("room_log", "data", desk) +
                          Stored("room_log", "apply_data", desk) +
                          Stored("room_log", "gold_data", desk);
  EXPECT_GT(hand, 0u);
  EXPECT_GT(room_row, 0u);
  RecordProperty("hand_blob_bytes", static_cast<int>(hand));
  RecordProperty("room_blob_bytes", static_cast<int>(room_row));
  std::cout << "longest hand: " << hand << " bytes of blobs; its room row: " << room_row
            << "; longest statement sent: " << longest << std::endl;
}

}  // namespace
}  // namespace roomtest
