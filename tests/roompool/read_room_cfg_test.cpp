// This server's configuration from the game_servers table.
#include <gtest/gtest.h>

#include <stdexcept>

#include "room_mgr_fixture.h"
#include "support/log_capture.h"

namespace {

using roompooltest::RoomMgrTest;

// Fills game_servers with rows for this server and for others, runs ReadRoomCfg on a fresh manager
// and checks the settings it keeps. An unusable row of this server ends the process and an empty
// table throws, while an inconsistent row of another server costs only a warning. Cases within a
// test share one table, so the looping tests empty it before each case.
struct Row {
  bool ours;  // this server's row, else another server's
  int play_type, room_count, maxplayer, maxseat, begin_room_id;
};

class ReadRoomCfgTest : public RoomMgrTest {
 protected:
  void Rows(const std::vector<Row>& rows) {
    int other = 1;
    for (const Row& r : rows) {
      // Other servers' rows get distinct ids counted up from ours: in "among others" the first
      // gets g_server_id + 1 and the third g_server_id + 2.
      const int id = r.ours ? g_server_id : g_server_id + other++;
      Sql("INSERT INTO game_servers (server_id, play_type, room_count, maxplayer, maxseat, "
          "begin_room_id) VALUES (" +
          std::to_string(id) + "," + std::to_string(r.play_type) + "," +
          std::to_string(r.room_count) + "," + std::to_string(r.maxplayer) + "," +
          std::to_string(r.maxseat) + "," + std::to_string(r.begin_room_id) + ")");
    }
  }
};

TEST_F(ReadRoomCfgTest, ReadsThisServersRow) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    int type, count;
    uint64_t maxplayer, seat;
  } cases[] = {
      {"plain", {{true, 23, 10, 9, 6, 0}}, 23, 10, 9, 6},
      {"zeros mean four", {{true, 25, 3, 0, 0, 0}}, 25, 3, 4, 4},
      {"players above seats", {{true, 26, 1, 100, 8, 0}}, 26, 1, 100, 8},
      {"among others", {{false, 24, 5, 9, 9, 0}, {true, 24, 7, 6, 6, 100}, {false, 23, 1, 9, 9, 200}},
       24, 7, 6, 6},
      {"another server's inconsistent row", {{false, 23, 5, 3, 4, 0}, {true, 23, 2, 9, 9, 1}},
       23, 2, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("DELETE FROM game_servers");
    Rows(c.rows);
    // Reset per case, so the last check can't pass on a value left by the case before.
    g_game_id = 0;
    auto mgr = MakeMgr();
    mgr->ReadRoomCfg();
    EXPECT_EQ(c.type, mgr->GetRoomCfg().type_id_);
    EXPECT_EQ(c.count, mgr->GetRoomCfg().count);
    EXPECT_EQ(c.maxplayer, mgr->GetRoomCfg().maxplayer);
    EXPECT_EQ(c.seat, mgr->GetRoomCfg().seat);
    // Both stay 0 even when the row's begin_room_id is 100, as in "among others".
    EXPECT_EQ(0, mgr->GetRoomCfg().begin);
    EXPECT_EQ(0, mgr->GetRoomCfg().end);
    EXPECT_EQ(c.type, g_game_id);
  }
}

TEST_F(ReadRoomCfgTest, AnotherServersInconsistentRowIsLoggedNotFatal) {
  Rows({{false, 23, 5, 3, 4, 0}, {true, 23, 2, 9, 9, 1}});
  testsupport::LogCapture log;
  MakeMgr()->ReadRoomCfg();
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "maxplayer:3 < maxseat:4, row skipped"))
      << log.Dump();
}

TEST_F(ReadRoomCfgTest, AnEmptyTableFailsTheStart) {
  try {
    MakeMgr()->ReadRoomCfg();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("ReadRoomCfg Query error,", e.what());
  }
}

using ReadRoomCfgDeathTest = ReadRoomCfgTest;

TEST_F(ReadRoomCfgDeathTest, ThisServersRowMustBeUsable) {
  // This style runs the test binary afresh for the child instead of continuing from a bare fork,
  // which is risky once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::vector<Row> rows;
    // A regular expression, hence the escaped parentheses. The values are those after defaulting:
    // 0 players become 4, which is still below 6 seats.
    const char* check;
  } cases[] = {
      {"fewer players than seats", {{true, 23, 5, 3, 4, 0}},
       "Check failed: cfg.maxplayer >= cfg.seat \\(3 vs. 4\\)"},
      {"zero players against six seats", {{true, 23, 5, 0, 6, 0}},
       "Check failed: cfg.maxplayer >= cfg.seat \\(4 vs. 6\\)"},
      {"no row of this server", {{false, 23, 5, 9, 9, 0}},
       "Check failed: room_cfg_.type_id_ > 0 \\(0 vs. 0\\)"},
      {"play type 0", {{true, 0, 5, 9, 9, 0}}, "Check failed: room_cfg_.type_id_ > 0 \\(0 vs. 0\\)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("DELETE FROM game_servers");
    Rows(c.rows);
    // Built outside EXPECT_DEATH, so that only the read itself can supply the expected death.
    auto mgr = MakeMgr();
    EXPECT_DEATH(mgr->ReadRoomCfg(), c.check);
  }
}

}  // namespace
