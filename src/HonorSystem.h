#pragma once
// Players' progress towards honors (achievements such as a number of rounds played in rooms of
// a kind, or a win with at least a number of fan). On every winning hand (HU_PAI) it walks the
// room's players, advances each one's records by the honor definitions it holds, stores the
// records that changed through the data layer and tells a player which honors he has just
// completed (command 3008, through his room).
//
// The server builds one at start-up with no definitions, so no record changes until
// definitions are given. Event-loop thread only.

#include <cstdint>
#include <ctime>
#include <string>

#include "db/DataRecords.h"
#include "src/RoomListener.h"

class HuPaiContext;
class RoomClock;
namespace Json {
class Value;
}

class HonorSystem : public RoomListener {
 public:
  // Honor categories (`pcate`) and what advances them.
  enum Category {
    kRound = 1,        // a hand played in a room of the listed kinds
    kAllRound = 2,     // a hand played anywhere
    kWinRound = 5,     // a hand won in a room of the listed kinds
    kKO = 6,           // an opponent knocked out in a room of the listed kinds
    kDouble = 7,       // doublings of a win in a room of the listed kinds
    kRiches = 8,       // a win while holding at least the given gold
    kAllKO = 10,       // an opponent knocked out anywhere
    kWinFan = 11,      // a win of at least the given fan
    kAllWinRound = 12, // a hand won anywhere
    kWonChips = 13,    // a win of at least the given amount
  };
  // Definition `type` of an honor whose progress restarts every day.
  static constexpr int32_t kDailyHonor = 1;
  // Notice to a player who completed an honor: int32 pcate, int32 pframe.
  static constexpr int16_t kCmdHonorComplete = 3008;

  // `clock` (today's date for daily honors) must outlive the system.
  explicit HonorSystem(const RoomClock& clock);

  // Always 0: the definitions are given with SetHonorCfg.
  int Init() { return 0; }
  // Replaces the honor definitions. Each definition's `data` holds the category's parameter
  // (element 0: a threshold, or the room kind names it counts in) and the target count
  // (element 1).
  void SetHonorCfg(HonorCfg_type cfg) { honorcfg_ = std::move(cfg); }

  // HU_PAI with a HuPaiContext advances the room's players; every other event is ignored.
  void OnEvent(int32_t event, Context* ctx) override;

  // A player leaves the server: his records live in the data layer only, so nothing is kept.
  void OnLogout(uid_type) {}

  // Advances the record of `honor` in `records` by `incr` towards `target` on the local day of
  // `now`: a daily honor last advanced on another date starts again; a complete record stays as
  // it is. True when this call completed the record.
  static bool UpdateHonorRecord(HonorRecords_type& records, const Honor_type& honor, int incr,
                                int target, time_t now);
  // Whether `target` (a name, or an array of names) names the room kind `room_type`.
  static bool CaseRoomType(const std::string& room_type, const Json::Value& target);

 private:
  // Advances every definition of `pcate` that `applies` accepts by `incr`.
  template <typename Applies>
  void Advance(HonorRecords_type& records, int32_t pcate, int incr, Applies applies) const;
  // The walk of one winning hand.
  void OnHuPai(HuPaiContext* ctx);
  // Tells `player`, through his room, that he completed the honor.
  void OnHonorComplete(PlayerInterface* player, int32_t pcate, int32_t pframe) const;

  const RoomClock& clock_;
  HonorCfg_type honorcfg_;
};
