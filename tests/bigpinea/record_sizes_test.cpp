// The largest records a Big Pineapple table builds from play: a whole hand of three seats whose
// players have the longest names an account holds, and the room's row after it. Every record
// runs on the real schema and no statement is longer than a packet to the logger.

#include <algorithm>
#include <iostream>
#include <string>

#include "Common/Tracer.h"
#include "bp_room_fixture.h"
#include "harness/sql_capture.h"
#include "support/log_capture.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

class RecordSizesTest : public BpRoomTest {
 protected:
  void SetUp() override {
    db_.SetUp();
    std::string error;
    if (!logger_.Connect(&error, "vantor_app_log")) VANTOR_SERVICE_UNAVAILABLE(error);
    clock_.AdvanceToThisProcessTime();  // desks of this process's own
  }
  // The total length of the blobs `columns` of the desk's row of `table`.
  size_t Stored(const std::string& table, const std::string& columns, BpRoom* room) {
    const std::string bytes = db_.QueryScalar(
        "SELECT MAX(" + columns + ") FROM `vantor_play_log`.`" + table +
        "` WHERE `desk_guid` = " + std::to_string(room->GetDeskID()));
    return bytes.empty() ? 0 : std::stoul(bytes);
  }

  Database db_;
  SqlCapture logger_;
};

TEST_F(RecordSizesTest, AWholeHandOfThreeLongNamesIsRecordedWhole) {
  testsupport::LogCapture log;
  BpRoom* room = SeatedRoom(3);
  std::string name;  // 64 characters of four bytes, the longest an account's name column holds
  for (int i = 0; i < 64; ++i) name += "\xF0\x9F\x82\xA1";
  for (int seat = 1; seat <= 3; ++seat) At(seat)->login_data().set_nickname(name);
  StartRoom(room);
  AdvanceMs(3000);
  for (int street = 1; street <= 5; ++street) {
    for (int seat : {2, 3, 1}) ASSERT_EQ(0, PlaceDeal(At(seat), street));
    if (street < 5) AdvanceMs(3000);
  }
  AdvanceStepwiseMs(5000 + 3000);  // the result shown and recorded

  EXPECT_EQ("", logger_.Failures());
  EXPECT_EQ(0, log.Count(google::GLOG_ERROR, "does not fit one packet")) << log.Dump();
  size_t longest = 0;
  for (const std::string& sql : logger_.Statements()) longest = std::max(longest, sql.size());
  EXPECT_LE(longest, Tracer::LongestRecord());
  const size_t hand =
      Stored("game_log", "LENGTH(`text_data`) + LENGTH(`data`) + LENGTH(`brief`)", room);
  const size_t room_row =
      Stored("room_log", "LENGTH(`data`) + IFNULL(LENGTH(`apply_data`), 0) + "
                         "IFNULL(LENGTH(`gold_data`), 0)", room);
  EXPECT_GT(hand, 0u);
  EXPECT_GT(room_row, 0u);
  RecordProperty("hand_blob_bytes", static_cast<int>(hand));
  RecordProperty("room_blob_bytes", static_cast<int>(room_row));
  std::cout << "hand: " << hand << " bytes of blobs; room row: " << room_row
            << "; longest statement sent: " << longest << std::endl;
}

}  // namespace
}  // namespace roomtest
