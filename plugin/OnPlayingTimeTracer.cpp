/*
 * Adds up each human player's playing time for the day and grants awards as it passes fixed
 * thresholds. At GAME_OVER, PlayedToday turns the game's start into seconds, OnGameOver compares
 * the day's total before and after, and DataLayer raises the award count. PushAwardInfo then shows
 * the result to the player, while WriteOnLineLog sends a statistics record for each threshold
 * crossed. On ENTER_ROOM the count is only read and shown.
 */
#include "plugin/OnPlayingTimeTracer.h"

#include <algorithm>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "plugin/EventLogger.h"
#include "protocol/PlayerData.pb.h"
#include "src/PlayerInterface.h"
#include "src/RoomClock.h"
#include "src/RoomInterface.h"
#include "vantor2/platform_wrapper.h"
#include "vantor2/stream.h"
#include "vantor2/tcphandler_wrapper.h"

OnPlayingTimeTracer::OnPlayingTimeTracer(vantor2::TcpHanlderWrapper* gateway_connector,
                                         const RoomClock& clock)
    : gateway_connector_(gateway_connector), clock_(clock) {}

void OnPlayingTimeTracer::OnEvent(int32_t event, Context* ctx) {
  if (event == GAME_OVER) {
    const time_t game_start = ctx->room_->GetGameStartTime();
    if (ctx->player_ != nullptr) {
      OnGameOver(ctx->player_, game_start);
      return;
    }
    for (const auto& [mid, player] : ctx->room_->GetPlayers()) {
      if (player == nullptr) {
        FLOG(ERROR) << "no player object, mid:=" << mid;
        continue;
      }
      OnGameOver(player, game_start);
    }
  } else if (event == ENTER_ROOM) {
    if (ctx->player_ == nullptr) {
      FLOG(ERROR) << "ENTER_ROOM without its player, room:=" << ctx->room_->GetID();
      return;
    }
    if (IsRobot(ctx->player_)) return;
    int32_t amount = 0;
    // Adding 0 grants nothing; the call is made to fetch the current count into `amount`.
    DataLayer::getInstance()->IncrAwardCount(ctx->player_->GetUID(), 0, amount);
    PushAwardInfo(ctx->player_, amount);
  }
}

int64_t OnPlayingTimeTracer::PlayedToday(time_t game_start) const {
  const time_t now = clock_.WallNow();
  // Without this check a start of 0 would count all the time since midnight as played.
  if (game_start <= 0 || game_start > now) return 0;
  // A game from 23:50 to 00:10 adds 600 s, the part after midnight.
  return now - std::max(game_start, GetDayBeginTs(now));
}

void OnPlayingTimeTracer::OnGameOver(PlayerInterface* player, time_t game_start) {
  if (IsRobot(player)) return;
  const int64_t incr = PlayedToday(game_start);
  PlayerData& today = player->GetPlayerData();
  const int64_t before = today.play_time();
  const int64_t after = before + incr;
  const uid_type mid = player->GetUID();
  int32_t amount = 0;
  bool counted = false;
  for (const Threshold& threshold : kThresholds) {
    // A threshold is crossed when it lies above `before` and not above `after`, so each is granted
    // once as the total grows. From 250 s to 1000 s, both 300 and 900 are crossed: two award
    // counts and two records.
    if (before >= threshold.seconds || after < threshold.seconds) continue;
    // The call stands to the left of || so that it runs for every threshold crossed; with
    // `counted` first, a success would skip the later grants.
    counted = DataLayer::getInstance()->IncrAwardCount(mid, threshold.award_count, amount) || counted;
    WriteOnLineLog(mid, player->getRoleInfo().platform_id, threshold.log_type);
  }
  // Must come before PushAwardInfo, which reads the day's time from the same player data.
  today.set_play_time(static_cast<uint32_t>(after));
  // When no grant went through, an increment of 0 fetches the count to show.
  if (!counted) DataLayer::getInstance()->IncrAwardCount(mid, 0, amount);
  PushAwardInfo(player, amount);
}

void OnPlayingTimeTracer::PushAwardInfo(PlayerInterface* player, int32_t amount) {
  RoomInterface* room = player->GetRoomObject();
  if (room == nullptr) {
    FLOG(ERROR) << "not in a room, mid:=" << player->GetUID() << ", amount:=" << amount;
    return;
  }
  vantor2::Stream notice(kCmdAwardInfo);
  notice.Write(static_cast<int32_t>(player->GetPlayerData().play_time()));
  notice.Write(amount);
  notice.End();
  room->SendTo(player, notice);
}

void OnPlayingTimeTracer::WriteOnLineLog(uid_type mid, int site, int type) {
  if (gateway_connector_ == nullptr) {
    FLOG(ERROR) << "no link, mid:=" << mid << ", site:=" << site << ", type:=" << type;
    return;
  }
  const time_t now = clock_.WallNow();
  struct tm local {};
  vantor2::os::localtime_r(&now, &local);
  vantor2::Stream record = EventLogger::NewRecord(kUpdateStatistics);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. For 5 March 2000 this field
  // is "day200003" and the next one 20000305.
  record.Write(Sprintf("day%d%02d", local.tm_year + 1900, local.tm_mon + 1));
  record.Write(static_cast<int32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 +
                                    local.tm_mday));
  record.Write(int16_t{2});
  record.Write(static_cast<int16_t>(site));
  record.Write(static_cast<int32_t>(type));
  record.Write(int32_t{1});
  record.Write(int8_t{0});
  record.End();
  gateway_connector_->SendTo(record.GetNativeStream());
}
