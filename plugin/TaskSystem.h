#pragma once
// In-game tasks of the tile rooms (room kinds whose name begins with "E"): at every game start
// the room draws a task at random from the task definitions (an operation to make a number of
// times, a tile to play, a ready hand to declare); a player who completes it raises the room's
// doubling total by the task's amount, and the next task is drawn. The room calls it directly
// with the event and the doubling total it keeps.
//
// A definition's `data`: element 0 the operation code (proto::action), or an array of codes,
// that counts; element 1 the target count, or for a tile task the tile pool (1 honours,
// 2 characters, else all sixteen); element 2 the doublings it adds. Event-loop thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "db/DataRecords.h"
#include "poker/MaJiangCard.h"
#include "poker/RandomSource.h"
#include "src/RoomListener.h"

class RoomInterface;

// The context of PLAYER_OPERATE: the acting player (`player_`) made operation `operator_`
// involving `cards_`, aimed at `target_`.
class OperatorContext : public RoomListener::Context {
 public:
  OperatorContext(RoomInterface* room, PlayerInterface* player, int32_t op)
      : OperatorContext(room, player, op, Cards_type(), Card(-1)) {}
  OperatorContext(RoomInterface* room, PlayerInterface* player, int32_t op, Card target)
      : OperatorContext(room, player, op, Cards_type(), target) {}
  OperatorContext(RoomInterface* room, PlayerInterface* player, int32_t op, Cards_type cards,
                  Card target)
      : Context(room, player, 0, 0, ""), operator_(op), cards_(std::move(cards)), target_(target) {}

  int32_t operator_;
  Cards_type cards_;
  Card target_;
};

class TaskSystem {
 public:
  // Task categories (`pcate`); any other is a counting task.
  enum Category { kTileTask = 20, kReadyHandTask = 21, kDoublingTask = 22 };
  // Notice to a player entering the room: int32 pcate, int32 pframe, int32 the target tile.
  static constexpr int16_t kCmdCurrentTask = 1040;

  // A room's current task.
  struct TaskRecord {
    Honor_type task_;
    bool double_task_show_ = false;  // the doubling task was given in this game
    bool ting_ = false;              // the ready-hand task was completed in this game
    std::map<uid_type, int32_t> counter_;  // counted operations per player
    int32_t card_ = 0;                     // the target tile of a tile task, else 0
  };

  // `random` (tile draws and task order) must outlive the system.
  explicit TaskSystem(RandomSource& random = GameRandom());
  virtual ~TaskSystem() = default;

  // Loads the task definitions through the data layer: 0 (none is fine), or -1 (logged) when
  // the read fails.
  int Init();

  // The room's entry point: GAME_START draws the game's first task; PLAYER_OPERATE (with an
  // OperatorContext) counts the operation and answers 1 when it completed the task (adding to
  // `double_total`), else 0; ENTER_ROOM shows the entering player the task. Other events, and
  // every event of a room without tasks (no definitions, kind not "E"), answer `double_total`,
  // respectively 0.
  int OnEvent(int event, RoomListener::Context* ctx, int& double_total);

  // The room's current task, or null before its first game start.
  const TaskRecord* GetTask(int32_t room_id) const;

 private:
  void PushTask(RoomInterface* room);
  int32_t RandCard(int type);
  bool OnPlayerOperator(RoomInterface* room, OperatorContext* ctx, int& double_total);

  RandomSource& random_;
  std::unique_ptr<HonorCfg_type> task_list_;
  std::map<int32_t, std::shared_ptr<TaskRecord>> task_records_;
  std::vector<int32_t> zh_pai_pool_;
  std::vector<int32_t> wan_pai_pool_;
  std::vector<int32_t> all_pai_pool_;
};
