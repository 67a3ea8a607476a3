#pragma once
// Counts, per player and per day, the hands a player has won and those he played without
// winning, per room kind; during the configured campaign it tells a player his counts (command
// 1038 through his room) when they stand within the configured limits. Listens to HU_PAI; the
// counts start again on the first event of a new day of the month.
//
// Settings (application configuration): "round" enable, lower_trigger, high_trigger,
// begin_time, end_time; "honor" enable, trigger_lower_limit, begin_time, end_time; "url" url.
// Times read "2017-06-01 00:00:00" (local). Event-loop thread only.

#include <boost/date_time/posix_time/ptime.hpp>
#include <cstdint>
#include <map>
#include <string>

#include "db/DataRecords.h"
#include "src/RoomListener.h"

class Configure;
class PlayerInterface;
class RoomClock;

class RoundTracer : public RoomListener {
 public:
  // Room kind name -> hands, ordered by name.
  using Record = std::map<std::string, int32_t>;
  using Records = std::map<uid_type, Record>;
  // Notice to a player: int32 entries, then per entry the kind's name and its count.
  static constexpr int16_t kCmdTrigger = 1038;

  // `clock` (now and the local day) must outlive the tracer.
  explicit RoundTracer(const RoomClock& clock);

  // Reads the settings from `app_cfg` and logs them: 0, or -1 (logged) when "round"/"enable" is
  // missing. Any other missing or unreadable setting stops the process.
  int Init(const Configure& app_cfg);

  void OnEvent(int32_t event, Context* ctx) override;

  // Today's counts.
  const Records& win_records() const { return win_records_; }
  const Records& playing_records() const { return playing_records_; }

 private:
  // The window of the sign-in honor: read and logged, nothing acts on it yet.
  struct SignInHonor {
    bool enable_ = false;
    int32_t trigger_lower_limit_ = 0;
    boost::posix_time::ptime begin_time_;
    boost::posix_time::ptime end_time_;
  };

  void ReadSignInHonorCfg(const Configure& app_cfg);
  // Adds one hand of the room's kind to the player's record in `records`.
  static Record& Count(Records& records, PlayerInterface* player, const std::string& room_type);
  // The campaign check after a won hand.
  void Trigger(PlayerInterface* player, const Record& record);
  void PushTriggerEvent(PlayerInterface* player, const Record& record);
  boost::posix_time::ptime LocalNow() const;

  const RoomClock& clock_;
  int32_t day_;
  Records win_records_;
  Records playing_records_;
  bool enable_ = false;
  int32_t trigger_lower_limit_ = 0;
  int32_t trigger_high_limit_ = 0;
  boost::posix_time::ptime begin_time_;
  boost::posix_time::ptime end_time_;
  SignInHonor sign_in_honor_;
  std::string url_;
};
