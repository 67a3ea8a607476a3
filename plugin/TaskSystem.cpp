/*
 * Runs a task cycle for each room. OnEvent sends a game start to PushTask, which draws a
 * definition, and a player's operation to OnPlayerOperator, which judges it against the room's
 * record; on success the doublings are added before PushTask replaces the task. Init must load the
 * definitions first, as OnEvent answers 0 without them. The definition list is shared by the rooms
 * and reshuffled at each draw, while progress is kept per room in task_records_.
 */
#include "plugin/TaskSystem.h"

#include "Common/func_log.h"
#include "db/DataLayer.h"
#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"
#include "vantor2/json_wrapper.h"
#include "vantor2/stream.h"

namespace {

// Element `i` of a definition's data, null when absent.
const Json::Value& Param(const Honor_type& task, Json::ArrayIndex i) {
  // Must be static: the function returns a reference, which would dangle on a temporary null.
  static const Json::Value kNull;
  return task.data.isArray() && i < task.data.size() ? task.data[i] : kNull;
}

bool HasTasks(const RoomInterface& room) { return room.getRoomCfg().type.compare(0, 1, "E") == 0; }

}  // namespace

TaskSystem::TaskSystem(RandomSource& random) : random_(random) {}

int TaskSystem::Init() {
  auto tasks = std::make_unique<HonorCfg_type>();
  if (int err = DataLayer::getInstance()->GetTaskCfg(*tasks); err != 0) {
    FLOG(ERROR) << "err:=" << err;
    return -1;
  }
  // Replaced only after a successful read, so a failed reload keeps the earlier definitions.
  task_list_ = std::move(tasks);
  if (task_list_->empty()) {
    FLOG(INFO) << "TaskSystem cfg is empty.";
    return 0;
  }
  // Cleared so that a second Init does not add the nine tiles twice; the other two pools are
  // assigned outright.
  wan_pai_pool_.clear();
  for (int tile = One_Wan; tile <= Nine_Wan; ++tile) wan_pai_pool_.push_back(tile);
  zh_pai_pool_ = {Dong, Nan, Xi, Bei, Zhong, Fa, Bai_Ban};
  all_pai_pool_ = wan_pai_pool_;
  all_pai_pool_.insert(all_pai_pool_.end(), zh_pai_pool_.begin(), zh_pai_pool_.end());
  return 0;
}

// The pointer is borrowed from task_records_: the room's next GAME_START erases the record, so it
// must not be kept across games.
const TaskSystem::TaskRecord* TaskSystem::GetTask(int32_t room_id) const {
  auto it = task_records_.find(room_id);
  return it == task_records_.end() ? nullptr : it->second.get();
}

int TaskSystem::OnEvent(int event, RoomListener::Context* ctx, int& double_total) {
  RoomInterface* room = ctx->room_;
  if (task_list_ == nullptr || task_list_->empty() || !HasTasks(*room)) return 0;
  switch (event) {
    case RoomListener::GAME_START:
      // Without the erase, PushTask would see an ongoing game and keep the flags that bar the
      // ready-hand and doubling tasks.
      task_records_.erase(room->GetID());
      PushTask(room);
      return double_total;
    case RoomListener::PLAYER_OPERATE: {
      auto* op = dynamic_cast<OperatorContext*>(ctx);
      if (op == nullptr || op->player_ == nullptr) {
        FLOG(ERROR) << "PLAYER_OPERATE without its operation, room:=" << room->GetID();
        return 0;
      }
      if (!OnPlayerOperator(room, op, double_total)) return 0;
      PushTask(room);
      return 1;
    }
    case RoomListener::ENTER_ROOM: {
      const TaskRecord* record = GetTask(room->GetID());
      if (record == nullptr) return double_total;
      if (ctx->player_ == nullptr) {
        FLOG(ERROR) << "ENTER_ROOM without its player, room:=" << room->GetID();
        return double_total;
      }
      vantor2::Stream notice(kCmdCurrentTask);
      notice.Write(record->task_.pcate);
      notice.Write(record->task_.pframe);
      notice.Write(record->card_);
      notice.End();
      room->SendTo(ctx->player_, notice);
      return double_total;
    }
    default:
      return double_total;
  }
}

void TaskSystem::PushTask(RoomInterface* room) {
  // Reordering the shared list leaves other rooms' tasks alone, because each record holds its own
  // copy.
  ShuffleWith(*task_list_, random_);
  std::shared_ptr<TaskRecord>& record = task_records_[room->GetID()];
  if (record == nullptr) {
    record = std::make_shared<TaskRecord>();
    record->task_ = task_list_->front();
    record->double_task_show_ = record->task_.pcate == kDoublingTask;
  } else {
    record->counter_.clear();
    // Takes the first shuffled definition that is still allowed. When every one is skipped, task_
    // keeps its old value with the counters restarted.
    for (const Honor_type& task : *task_list_) {
      if (task.pcate == kReadyHandTask && record->ting_) continue;
      if (task.pcate == kDoublingTask && record->double_task_show_) continue;
      record->task_ = task;
      if (task.pcate == kDoublingTask) record->double_task_show_ = true;
      break;
    }
  }
  record->card_ =
      record->task_.pcate == kTileTask ? RandCard(vantor2::ToInt(Param(record->task_, 1))) : 0;
}

int32_t TaskSystem::RandCard(int type) {
  const std::vector<int32_t>& pool =
      type == 1 ? zh_pai_pool_ : type == 2 ? wan_pai_pool_ : all_pai_pool_;
  return pool[random_.Uniform(static_cast<uint32_t>(pool.size()))];
}

bool TaskSystem::OnPlayerOperator(RoomInterface* room, OperatorContext* ctx, int& double_total) {
  auto it = task_records_.find(room->GetID());
  if (it == task_records_.end()) {
    FLOG(ERROR) << "no task before the game started, room:=" << room->GetID();
    return false;
  }
  TaskRecord& record = *it->second;
  const Json::Value& counted = Param(record.task_, 0);
  bool counts = false;
  if (counted.isArray()) {
    for (const Json::Value& code : counted) counts = counts || vantor2::ToInt(code) == ctx->operator_;
  } else {
    counts = vantor2::ToInt(counted) == ctx->operator_;
  }
  if (!counts) return false;

  bool done = false;
  if (record.task_.pcate == kTileTask) {
    done = ctx->target_.getValue() == record.card_;
  } else if (record.task_.pcate == kReadyHandTask) {
    done = true;
    record.ting_ = true;
  } else {
    const int32_t target = vantor2::ToInt(Param(record.task_, 1));
    // emplace stores 1 for a player's first counted operation and leaves an existing count alone.
    // With target 3 the counts run 1, 2, 3 and the third operation completes the task; target 1 is
    // tested apart because a first operation never reaches the increment.
    auto [count, first] = record.counter_.emplace(ctx->player_->GetUID(), 1);
    if (target == 1) {
      done = true;
    } else if (!first) {
      done = ++count->second == target;
    }
  }
  if (done) double_total += vantor2::ToInt(Param(record.task_, 2));
  return done;
}
