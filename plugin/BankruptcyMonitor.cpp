/*
 * Pays a subsidy to players who end a game with too little gold. At GAME_OVER the listener passes
 * each player object in the room to the singleton monitor, which leaves out robots and compares
 * the gold with the limit. The handler then checks the day's count kept in the player's
 * PlayerData, pays, raises the count and sends the notice. BankruptcyMonitor::Init must succeed
 * first, since the handler exists only after that.
 */
#include "plugin/BankruptcyMonitor.h"

#include "Common/func_log.h"
#include "protocol/MaJiangMemberGame.pb.h"
#include "protocol/PlayerData.pb.h"
#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"
#include "vantor2/configure.h"
#include "vantor2/stream.h"

namespace {

// A 64-bit setting of "learner"; false when it is absent.
bool ReadSetting(const Configure& cfg, const char* name, int64_t* value) {
  long read = 0;
  if (!cfg.getConfig("learner", name, read)) return false;
  *value = read;
  return true;
}

}  // namespace

int BankruptcyHandler::Init(const Configure& app_cfg) {
  int64_t subsidy = 0;
  if (!ReadSetting(app_cfg, "gift_gold", &subsidy)) {
    FLOG(ERROR) << "NOT FIND gift_gold.";
    return -1;
  }
  if (subsidy < 0) LOG(FATAL) << "Check failed: subsidy_ >= 0 ";
  int64_t times = 0;
  if (!ReadSetting(app_cfg, "gift_gold_count", &times)) {
    FLOG(ERROR) << "NOT FIND gift_gold_count.";
    return -1;
  }
  // The range is checked on the 64-bit value, before the cast to int32_t could cut it down to a
  // number that looks valid.
  if (times < 0 || times > INT32_MAX) LOG(FATAL) << "Check failed: times_per_day_ >= 0 ";
  // Both members are set only after both settings have passed, so a return of -1 leaves them as
  // they were.
  subsidy_ = subsidy;
  times_per_day_ = static_cast<int32_t>(times);
  return 0;
}

void BankruptcyHandler::OnGoldBankruptcy(PlayerInterface* player) {
  PlayerData& today = player->GetPlayerData();
  // With a gift_gold_count of 3, counts 0, 1 and 2 still pay and 3 returns. The cast matches the
  // unsigned count; Init has ruled out a negative number.
  if (today.gold_gift_count() >= static_cast<uint32_t>(times_per_day_)) return;
  if (!player->GoldPay(subsidy_)) {
    FLOG(ERROR) << "subsidy not paid, mid:=" << player->GetUID() << ", subsidy:=" << subsidy_;
    return;
  }
  // Raised before the room is looked up, so a payment uses up one of the day's subsidies even when
  // no notice can be sent. The notice relies on the new count: after the first of 3 it says 2
  // left.
  today.set_gold_gift_count(today.gold_gift_count() + 1);
  RoomInterface* room = player->GetRoomObject();
  if (room == nullptr) {
    FLOG(ERROR) << "paid outside a room, no notice, mid:=" << player->GetUID();
    return;
  }
  vantor2::Stream notice(kCmdSubsidy);
  notice.Write(static_cast<int32_t>(times_per_day_ - static_cast<int32_t>(today.gold_gift_count())));
  notice.Write(static_cast<int64_t>(subsidy_));
  notice.Write(static_cast<int64_t>(player->GetGameInfo().gold()));
  notice.End();
  room->SendTo(player, notice);
}

int BankruptcyMonitor::Init(const Configure& app_cfg) {
  int64_t limit = 0;
  if (!ReadSetting(app_cfg, "gold_lower_limit", &limit)) {
    FLOG(ERROR) << "NOT FIND gold_lower_limit";
    return -1;
  }
  auto handler = std::make_unique<BankruptcyHandler>();
  if (handler->Init(app_cfg) != 0) {
    FLOG(ERROR) << "bankruptcy_handler_->Init() FAILED";
    return -1;
  }
  // The handler is stored only once its own Init has succeeded; Scan takes a null handler to mean
  // that the monitor is not ready.
  bankruptcy_lower_limit_ = limit;
  bankruptcy_handler_ = std::move(handler);
  return 0;
}

void BankruptcyMonitor::Scan(PlayerInterface* player) {
  if (bankruptcy_handler_ == nullptr) {
    FLOG(ERROR) << "not initialised, mid:=" << player->GetUID();
    return;
  }
  if (IsRobot(player)) return;
  if (bankruptcy_lower_limit_ >= player->GetGameInfo().gold()) {
    bankruptcy_handler_->OnGoldBankruptcy(player);
  }
}

void BankruptcyMonitorAdapation::OnEvent(int32_t event, Context* ctx) {
  if (event != GAME_OVER) return;
  for (const auto& [mid, player] : ctx->room_->GetPlayers()) {
    if (player == nullptr) {
      FLOG(ERROR) << "no player object, mid:=" << mid;
      continue;
    }
    BankruptcyMonitor::getInstance()->Scan(player);
  }
}
