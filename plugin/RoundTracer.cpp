/*
 * Counts hands per player and room kind in two maps, one for the winner of each HU_PAI and one for
 * the others in the room. OnEvent first empties both maps if the day has changed, then counts the
 * hand; for the winner it passes the updated record to Trigger. Trigger checks the campaign
 * switch, its time window and the limits, and PushTriggerEvent sends the counts through the
 * player's room. Init has to run before any notice can go out, because enable_ starts as false.
 */
#include "plugin/RoundTracer.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include "Common/func_log.h"
#include "src/PlayerInterface.h"
#include "src/RoomClock.h"
#include "src/RoomInterface.h"
#include "vantor2/configure.h"
#include "vantor2/platform_wrapper.h"
#include "vantor2/stream.h"

namespace {

int32_t DayOfMonth(time_t now) {
  struct tm local {};
  vantor2::os::localtime_r(&now, &local);
  return local.tm_mday;
}

// A setting that must be there: a missing one stops the process with the failed read.
template <typename T>
void Required(const Configure& cfg, const char* element, const char* attr, const char* field,
              T& value) {
  // The type of `value` selects how getConfig reads the setting; `field` serves only the text of
  // the failure message.
  if (!cfg.getConfig(element, attr, value)) {
    LOG(FATAL) << "Check failed: app_cfg->getConfig(\"" << element << "\", \"" << attr << "\", "
               << field << ") ";
  }
}

// A required local time "YYYY-MM-DD HH:MM:SS".
boost::posix_time::ptime RequiredTime(const Configure& cfg, const char* element, const char* attr,
                                      const char* field) {
  std::string text;
  Required(cfg, element, attr, field, text);
  // time_from_string throws on text it cannot read; the catch turns that into a fatal log line
  // naming the setting and its text.
  try {
    return boost::posix_time::time_from_string(text);
  } catch (const std::exception&) {
    LOG(FATAL) << "Check failed: " << element << " " << attr << " is a time: " << text;
  }
  return {};
}

}  // namespace

RoundTracer::RoundTracer(const RoomClock& clock)
    : clock_(clock), day_(DayOfMonth(clock.WallNow())) {}

int RoundTracer::Init(const Configure& app_cfg) {
  std::string enable;
  // Read without Required, so that a missing switch gives the caller -1 and does not stop the
  // process.
  if (!app_cfg.getConfig("round", "enable", enable)) {
    LOG(ERROR) << "RoundTracer::Init, read enable FALIED.";
    return -1;
  }
  // Only the exact text "1" switches the campaign on. The settings below are required even when it
  // is off.
  enable_ = enable == "1";
  Required(app_cfg, "round", "lower_trigger", "trigger_lower_limit_", trigger_lower_limit_);
  Required(app_cfg, "round", "high_trigger", "trigger_high_limit_", trigger_high_limit_);
  begin_time_ = RequiredTime(app_cfg, "round", "begin_time", "begin_time_");
  end_time_ = RequiredTime(app_cfg, "round", "end_time", "end_time_");
  FLOG(INFO) << "round, lower_trigger:=" << trigger_lower_limit_
             << ", high_trigger:=" << trigger_high_limit_
             << ", begin_time:=" << boost::posix_time::to_iso_extended_string(begin_time_)
             << ", end_time:=" << boost::posix_time::to_iso_extended_string(end_time_);
  ReadSignInHonorCfg(app_cfg);
  return 0;
}

void RoundTracer::ReadSignInHonorCfg(const Configure& app_cfg) {
  std::string enable;
  Required(app_cfg, "honor", "enable", "sign_in_honor_.enable_", enable);
  sign_in_honor_.enable_ = enable == "1";
  Required(app_cfg, "honor", "trigger_lower_limit", "sign_in_honor_.trigger_lower_limit_",
           sign_in_honor_.trigger_lower_limit_);
  sign_in_honor_.begin_time_ =
      RequiredTime(app_cfg, "honor", "begin_time", "sign_in_honor_.begin_time_");
  sign_in_honor_.end_time_ = RequiredTime(app_cfg, "honor", "end_time", "sign_in_honor_.end_time_");
  Required(app_cfg, "url", "url", "url_", url_);
  FLOG(INFO) << "honor, trigger_lower_limit:=" << sign_in_honor_.trigger_lower_limit_
             << ", begin_time:=" << boost::posix_time::to_iso_extended_string(sign_in_honor_.begin_time_)
             << ", end_time:=" << boost::posix_time::to_iso_extended_string(sign_in_honor_.end_time_)
             << ", url:=" << url_;
}

void RoundTracer::OnEvent(int32_t event, Context* ctx) {
  const int32_t today = DayOfMonth(clock_.WallNow());
  // This runs before the event filter, so whichever event arrives first on a new day clears the
  // counts. Without the update of day_ below, every later event would clear them again.
  if (today != day_) {
    LOG(INFO) << "RoundTracer::OnEvent, day:=" << today << ", day_:=" << day_;
    win_records_.clear();
    playing_records_.clear();
    day_ = today;
  }
  if (event != HU_PAI) return;
  RoomInterface* room = ctx->room_;
  const std::string& room_type = room->getRoomCfg().type;
  for (const auto& [mid, player] : room->GetPlayers()) {
    if (player == nullptr) {
      FLOG(ERROR) << "no player object, mid:=" << mid;
      continue;
    }
    // A player's hand goes into exactly one of the two maps. When the context names no player, the
    // hand counts as played without a win for everyone. Count runs before Trigger, so the limits
    // and the notice include the hand just won.
    if (ctx->player_ != nullptr && ctx->player_->GetUID() == mid) {
      Trigger(player, Count(win_records_, player, room_type));
    } else {
      Count(playing_records_, player, room_type);
    }
  }
}

RoundTracer::Record& RoundTracer::Count(Records& records, PlayerInterface* player,
                                        const std::string& room_type) {
  // operator[] creates a missing player or room kind, and a new count starts at 0, so the first
  // hand gives 1.
  Record& record = records[player->GetUID()];
  ++record[room_type];
  return record;
}

boost::posix_time::ptime RoundTracer::LocalNow() const {
  const time_t now = clock_.WallNow();
  struct tm local {};
  vantor2::os::localtime_r(&now, &local);
  return boost::posix_time::ptime_from_tm(local);
}

void RoundTracer::Trigger(PlayerInterface* player, const Record& record) {
  // Robots are left out here and not in OnEvent, so their hands are still counted in the maps.
  if (IsRobot(player) || !enable_) return;
  const boost::posix_time::ptime now = LocalNow();
  // Both ends belong to the campaign: a win exactly at begin_time_ or end_time_ still qualifies.
  if (now < begin_time_ || now > end_time_) return;
  int64_t gold_total = 0;
  for (const auto& [room_type, count] : record) {
    // "G0" is compared with the lower limit by itself and stays out of the sum. The other kinds
    // starting with "G" are added up: "G1" with 3 and "G2" with 4 give 7 for the high limit. Kinds
    // with another first letter have no effect on either check.
    if (room_type == "G0") {
      if (count <= trigger_lower_limit_) PushTriggerEvent(player, record);
    } else if (room_type.compare(0, 1, "G") == 0) {
      gold_total += count;
    }
  }
  if (gold_total <= trigger_high_limit_) PushTriggerEvent(player, record);
}

void RoundTracer::PushTriggerEvent(PlayerInterface* player, const Record& record) {
  RoomInterface* room = player->GetRoomObject();
  if (room == nullptr) {
    FLOG(ERROR) << "not in a room, mid:=" << player->GetUID();
    return;
  }
  vantor2::Stream notice(kCmdTrigger);
  // The number of entries goes first so that the receiver knows how many name and count pairs
  // follow. All room kinds in the record are sent, including those the limits ignore.
  notice.Write(static_cast<int32_t>(record.size()));
  for (const auto& [room_type, count] : record) {
    notice.Write(room_type);
    notice.Write(count);
  }
  notice.End();
  room->SendTo(player, notice);
}
