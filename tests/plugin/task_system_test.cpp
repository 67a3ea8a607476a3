// The task system of tile rooms: tasks drawn at game start from the definitions in MySQL,
// counted per player, tile and ready-hand tasks, and the notice to an entering player.

#include "plugin/TaskSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "db/DataLayerImpl.h"
#include "db/db_fixture.h"
#include "listener_fixture.h"
#include "support/log_capture.h"
#include "support/service_endpoints.h"
#include "support/service_test.h"

namespace {

// Runs TaskSystem against a real MySQL server, with the definitions in a database made for this
// process alone. A test adds rows with AddTask, loads them with tasks_.Init, and then sends events
// through Event and Operate. OnEvent answers 1 when a task is drawn at game start or completed by
// an operation, and a completed task adds its award to double_total_, which starts at 1 and is
// carried from call to call.
class TaskSystemTest : public plugintest::ListenerFixture {
 protected:
  void SetUp() override {
    testsupport::ServiceEndpoints endpoints;
    std::string why;
    if (!testsupport::ServiceEndpoints::Load(&endpoints, &why)) VANTOR_SERVICE_UNAVAILABLE(why);
    // The process id keeps test processes running side by side on one server out of each other's
    // tables.
    cfg_db_ = "plugintest" + std::to_string(getpid());
    auto cfg = dbtest::AppCfg(dir_, {{"host", endpoints.mysql_host},
                                     {"port", std::to_string(endpoints.mysql_port)},
                                     {"user", endpoints.mysql_user},
                                     {"passwd", endpoints.mysql_password},
                                     {"game_db", endpoints.mysql_database},
                                     {"play_log_db", "vantor_play_log"},
                                     {"office_db", "vantor_office"},
                                     {"cfg_db", cfg_db_}});
    ASSERT_EQ(0, DataLayer::getInstance()->Init(nullptr, *cfg));
    // A database left under the same name is dropped first. LIKE copies the table's structure
    // without its rows, so a test begins with no definitions.
    ASSERT_GE(Sql("DROP DATABASE IF EXISTS " + cfg_db_ + "; CREATE DATABASE " + cfg_db_ +
                  "; CREATE TABLE " + cfg_db_ + ".systemhonorcfg LIKE " +
                  endpoints.mysql_database + ".systemhonorcfg"),
              0);
  }
  ~TaskSystemTest() override {
    // The name is empty if SetUp stopped before choosing it, and then there is nothing to drop.
    // The drop has to come before Destroy, since Sql goes through the data layer.
    if (!cfg_db_.empty()) Sql("DROP DATABASE IF EXISTS " + cfg_db_);
    DataLayer::Destroy();
  }

  int Sql(const std::string& sql) { return DataLayer::getInstance()->Exec(sql); }
  // A task definition: category, item and its data array.
  void AddTask(int pcate, int pframe, const std::string& data) {
    // One affected row is expected. The data goes into the statement between single quotes, so it
    // must not contain one itself. Rows added after tasks_.Init need another Init to be seen.
    ASSERT_EQ(1, Sql("INSERT INTO " + cfg_db_ + ".systemhonorcfg (pcate, pframe, data, type) "
                     "VALUES (" + std::to_string(pcate) + ", " + std::to_string(pframe) + ", '" +
                     data + "', 4)"));
  }
  int Event(int event, RoomInterface* room, PlayerInterface* player = nullptr) {
    RoomListener::Context ctx(room, player, 0, 0, "");
    return tasks_.OnEvent(event, &ctx, double_total_);
  }
  // The default tile of -1 is for operations where the tile plays no part.
  int Operate(RoomInterface* room, PlayerInterface* player, int op, int tile = -1) {
    OperatorContext ctx(room, player, op, Card(tile));
    return tasks_.OnEvent(RoomListener::PLAYER_OPERATE, &ctx, double_total_);
  }

  testsupport::TempDir dir_;
  std::string cfg_db_;
  // The fixed seed makes the draws repeat from run to run. It is declared above tasks_, which is
  // built from it.
  SeededRandom random_{7};
  TaskSystem tasks_{random_};
  int double_total_ = 1;
};

TEST_F(TaskSystemTest, CountsArePerPlayer) {
  // The data reads as operation 5, two times, award 3.
  AddTask(30, 1, "[5, 2, 3]");
  ASSERT_EQ(0, tasks_.Init());
  auto* room = Room("E1");
  auto* alice = Join(room, 1);
  auto* bob = Join(room, 2);
  EXPECT_EQ(1, Event(RoomListener::GAME_START, room));
  EXPECT_EQ(0, Operate(room, alice, 5)) << "the first counted operation only registers";
  EXPECT_EQ(0, Operate(room, bob, 5)) << "another player's count is his own";
  EXPECT_EQ(0, Operate(room, alice, 6)) << "another operation does not count";
  EXPECT_EQ(1, double_total_);
  EXPECT_EQ(1, Operate(room, alice, 5));
  // The award is added, not multiplied: 1 + 3 = 4.
  EXPECT_EQ(4, double_total_);
  // Bob already had one count on the old task. Had it been kept, this second operation would have
  // completed the new one and returned 1.
  EXPECT_EQ(0, Operate(room, bob, 5)) << "the next task starts with empty counts";
}

TEST_F(TaskSystemTest, ATileTaskWantsItsTileAndAnyListedOperation) {
  AddTask(TaskSystem::kTileTask, 1, "[[1, 2], 1, 2]");
  ASSERT_EQ(0, tasks_.Init());
  auto* room = Room("E1");
  auto* alice = Join(room, 1);
  Event(RoomListener::GAME_START, room);
  const TaskSystem::TaskRecord* task = tasks_.GetTask(room->GetID());
  ASSERT_NE(nullptr, task);
  EXPECT_GE(task->card_, Dong) << "an honour tile";
  // Copied because completing the task draws a new one, which may want another tile.
  const int tile = task->card_;
  // A listed operation on the wrong tile fails here, and the next line has the right tile with an
  // unlisted operation. The third fits both, and its award makes 1 + 2 = 3.
  EXPECT_EQ(0, Operate(room, alice, 1, tile == Dong ? Nan : Dong));
  EXPECT_EQ(0, Operate(room, alice, 3, tile));
  EXPECT_EQ(1, Operate(room, alice, 2, tile));
  EXPECT_EQ(3, double_total_);

  auto* bob = Join(room, 2);
  Event(RoomListener::ENTER_ROOM, room, bob);
  auto notices = room->To(2, TaskSystem::kCmdCurrentTask);
  ASSERT_EQ(1u, notices.size());
  EXPECT_EQ(TaskSystem::kTileTask, notices[0].Read<int32_t>());
  EXPECT_EQ(1, notices[0].Read<int32_t>());
  // Asks for the task again, since the notice describes the one drawn after the completion above.
  EXPECT_EQ(tasks_.GetTask(room->GetID())->card_, notices[0].Read<int32_t>());
}

TEST_F(TaskSystemTest, TheReadyHandTaskIsNotDrawnAgainOnceDone) {
  AddTask(TaskSystem::kReadyHandTask, 1, "[7, 1, 2]");
  AddTask(30, 1, "[5, 1, 1]");
  ASSERT_EQ(0, tasks_.Init());
  auto* room = Room("E1");
  auto* alice = Join(room, 1);
  // The draw is random between two definitions, so the game is started up to 20 times until the
  // ready-hand task comes up. The assertion after the loop catches the case where it never did.
  for (int start = 0; start < 20; ++start) {
    Event(RoomListener::GAME_START, room);
    if (tasks_.GetTask(room->GetID())->task_.pcate == TaskSystem::kReadyHandTask) break;
  }
  ASSERT_EQ(TaskSystem::kReadyHandTask, tasks_.GetTask(room->GetID())->task_.pcate);
  EXPECT_EQ(1, Operate(room, alice, 7));
  for (int draw = 0; draw < 10; ++draw) {
    EXPECT_EQ(30, tasks_.GetTask(room->GetID())->task_.pcate);
    // Operation 5 completes the task at once and so forces the next draw, which gives ten chances
    // for the ready-hand task to come back wrongly.
    EXPECT_EQ(1, Operate(room, alice, 5));
  }
}

TEST_F(TaskSystemTest, RoomsWithoutTasksAnswerZero) {
  testsupport::LogCapture log;
  ASSERT_EQ(0, tasks_.Init());
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "TaskSystem cfg is empty."));
  auto* room = Room("E1");
  EXPECT_EQ(0, Event(RoomListener::GAME_START, room)) << "no definitions";

  AddTask(30, 1, "[5, 1, 1]");
  // Loads the row just added; the Init above had found an empty table.
  ASSERT_EQ(0, tasks_.Init());
  auto* gold_room = Room("G1", 222222);
  auto* alice = Join(gold_room, 1);
  EXPECT_EQ(0, Event(RoomListener::GAME_START, gold_room)) << "not a tile room";
  EXPECT_EQ(0, Operate(gold_room, alice, 5));
  EXPECT_EQ(nullptr, tasks_.GetTask(gold_room->GetID()));

  auto* bob = Join(room, 2);
  EXPECT_EQ(0, Operate(room, bob, 5)) << "no task before the first game start";
  // Exactly one such error: Bob's operation in the tile room logs it, Alice's in the gold room
  // does not.
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "no task before the game started"));
}

TEST_F(TaskSystemTest, AFailedReadFailsInit) {
  Sql("DROP TABLE " + cfg_db_ + ".systemhonorcfg");
  testsupport::LogCapture log;
  EXPECT_EQ(-1, tasks_.Init());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) Init|err:=-1"));
}

}  // namespace
