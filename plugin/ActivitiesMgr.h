#pragma once
// The limit-free activity: decides from the limit-free configuration (LimitFreeCfgReader)
// whether the free-play period is on, answers the clients that ask (command 93, answered by
// 94), broadcasts the state to every client when the periodic check sees it change, and tells
// the room-creation handler whether a player creates rooms for free.
//
// The check runs 60 s after Init and every 60 s after that, on the second timer queue it is
// given; every successful configuration reload forces a check that broadcasts even without a
// change. Only these checks store the status, so a change is always broadcast once, whoever
// sees it first. Everything runs on the event-loop thread.

#include <ctime>
#include <memory>

#include "Common/CfgReader/LimitFreeCfgReader.h"
#include "src/PluginFactories.h"

class RoomClock;
namespace proto {
class CProtoRspLimitFree;
}
namespace vantor2::timer_wapper {
class TimerQueue;
}

class ActivitiesMgr : public ActivitiesInterface {
 public:
  // Seconds between two periodic checks, and before the first.
  static constexpr long kCheckSeconds = 60;

  // Idle until Init. `timers` (which carries the checks) and `clock` (the local date and time
  // of day) must outlive the manager; they should run on the same time.
  ActivitiesMgr(vantor2::timer_wapper::TimerQueue& timers, const RoomClock& clock);
  // A check still queued and the reload listener do nothing once the manager is gone.
  ~ActivitiesMgr() override = default;
  ActivitiesMgr(const ActivitiesMgr&) = delete;
  ActivitiesMgr& operator=(const ActivitiesMgr&) = delete;

  // Stores the current status, arms the first check and registers the reload listener with
  // ConfigMgr. Call once; always 0.
  int Init() override;

  // Answers player `mid` with RspLimitFree (94) through the gateway connector.
  void OnReqLimitFree(int mid) override;
  // Whether a player of `user_type` creates rooms for free now: the period is on and it is
  // for everybody, or for agents (user type above 0). Stores nothing.
  bool IsPlayerLimitFree(int user_type) override;
  // Whether the period is on at this moment; stores nothing.
  bool CalcLimitFreeStatus() const;
  // Fills the reply from the period's state now (not from the stored status).
  void PackLimitFreeMsg(proto::CProtoRspLimitFree& rsp) const;
  // Stores the status now; when it differs from the stored one, or `force_notify`, logs
  // "status changed:" old "->" new and broadcasts RspLimitFree to every client.
  void CheckLimitFreeStatus(bool force_notify);

  // The last stored status.
  bool limited_free() const { return limited_free_; }

  // Whether `cfg` puts the Unix time `now` (read in local time) in the period: enabled, the
  // date within both inclusive bounds, and a window of today's weekday (Monday 1 .. Sunday 7;
  // 0 every day) holding the time of day, both ends inclusive. A window never wraps past
  // midnight.
  static bool IsInPeriod(const LimitFreeCfg& cfg, time_t now);

 private:
  void EnableAlarm(long seconds);
  void OnAlarm();

  vantor2::timer_wapper::TimerQueue& timers_;
  const RoomClock& clock_;
  bool limited_free_ = false;
  std::shared_ptr<char> alive_;  // queued checks and the reload listener hold it weakly
};
