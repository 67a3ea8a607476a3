/*
 * Keeps a stored on/off status of the free period in step with the configuration and the clock.
 * Init stores the first value, then alarms and configuration reloads both lead to
 * CheckLimitFreeStatus, which broadcasts. Answers to players are calculated at the moment of
 * asking, so they can be ahead of the stored status by up to one check.
 */
#include "plugin/ActivitiesMgr.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include "Common/GwConnector.h"
#include "Common/func_log.h"
#include "Common/game_client.pb.h"
#include "src/ConfigMgr.h"
#include "src/RoomClock.h"
#include "src/ServerGlobals.h"
#include "vantor2/platform_wrapper.h"
#include "vantor2/timer_wrapper.h"

ActivitiesMgr::ActivitiesMgr(vantor2::timer_wapper::TimerQueue& timers, const RoomClock& clock)
    : timers_(timers), clock_(clock), alive_(std::make_shared<char>(0)) {}

int ActivitiesMgr::Init() {
  limited_free_ = CalcLimitFreeStatus();
  EnableAlarm(kCheckSeconds);
  // The callback captures `this`, which may be gone when it runs. The weak pointer expires with
  // the manager's alive_, so it is tested before any member is touched.
  std::weak_ptr<char> alive = alive_;
  ConfigMgr::getInstance()->AddListener([this, alive] {
    if (alive.lock() != nullptr) CheckLimitFreeStatus(true);
  });
  return 0;
}

bool ActivitiesMgr::IsInPeriod(const LimitFreeCfg& cfg, time_t now) {
  if (!cfg.enable_) return false;
  struct tm local {};
  vantor2::os::localtime_r(&now, &local);
  // struct tm counts years from 1900 and months from 0, while the date type wants the full year
  // and months from 1.
  const boost::gregorian::date today(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  if (today < cfg.begin_date_ || today > cfg.end_date_) return false;
  const int day_seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // Sunday is 0 in struct tm but 7 in the configuration, where 0 already means every day.
  const int week_day = local.tm_wday == 0 ? 7 : local.tm_wday;
  for (const LimitFreeCfg::Item_t& item : cfg.items_) {
    if (item.week_day_ != 0 && item.week_day_ != week_day) continue;
    // A window from 32400 to 36000 still holds 10:00:00 but not 10:00:01, which is 36001.
    if (item.begin_daysec_ <= day_seconds && day_seconds <= item.end_daysec_) return true;
  }
  return false;
}

bool ActivitiesMgr::CalcLimitFreeStatus() const {
  return IsInPeriod(LimitFreeCfgReader::getInstance()->GetLimitCfg(), clock_.WallNow());
}

bool ActivitiesMgr::IsPlayerLimitFree(int user_type) {
  if (!CalcLimitFreeStatus()) return false;
  switch (LimitFreeCfgReader::getInstance()->GetLimitCfg().type_) {
    case LimitFreeCfg::emType_AllEnable:
      return true;
    case LimitFreeCfg::emType_AgencyEnable:
      return user_type > 0;
    default:
      return false;
  }
}

void ActivitiesMgr::PackLimitFreeMsg(proto::CProtoRspLimitFree& rsp) const {
  rsp.set_enable(CalcLimitFreeStatus());
  rsp.set_desc(LimitFreeCfgReader::getInstance()->GetLimitCfg().desc_);
  rsp.set_game_id(g_game_id);
}

void ActivitiesMgr::OnReqLimitFree(int mid) {
  proto::CProtoRspLimitFree rsp;
  PackLimitFreeMsg(rsp);
  GwConnector::getInstance()->SendToClient(mid, proto::RspLimitFree, &rsp);
}

void ActivitiesMgr::CheckLimitFreeStatus(bool force_notify) {
  const bool old = limited_free_;
  limited_free_ = CalcLimitFreeStatus();
  if (!force_notify && old == limited_free_) return;
  FLOG(ERROR) << "status changed:" << (old ? 1 : 0) << "->" << (limited_free_ ? 1 : 0);
  proto::CProtoRspLimitFree rsp;
  PackLimitFreeMsg(rsp);
  GwConnector::getInstance()->BroadMsg(proto::RspLimitFree, &rsp);
}

void ActivitiesMgr::EnableAlarm(long seconds) {
  std::weak_ptr<char> alive = alive_;
  timers_.NewTimer(seconds, nullptr, [this, alive](std::shared_ptr<vantor2::timer_wapper::Context>) {
    if (alive.lock() != nullptr) OnAlarm();
  });
}

void ActivitiesMgr::OnAlarm() {
  CheckLimitFreeStatus(false);
  // Each alarm arms the next one; without this call the periodic checks would end here.
  EnableAlarm(kCheckSeconds);
}
