/*
 * Gathers table money locally, hands it to the data layer on a repeating timer and pays awards out
 * of the shared pool for high hands. Init arms the first timer, and each alarm arms the next after
 * its hand-over. An award is drawn from the shared pool before the winner is credited, so one that
 * cannot be credited joins the local money and travels back with the next hand-over.
 */
#include "src/AwardPoolMgr.h"

#include "Common/func_log.h"
#include "db/DataLayer.h"
#include "protocol/MaJiangMemberGame.pb.h"
#include "src/HuPaiContext.h"
#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"
#include "vantor2/stream.h"
#include "vantor2/tcphandler_wrapper.h"
#include "vantor2/timer_wrapper.h"

AwardPoolMgr::AwardPoolMgr() : alive_(std::make_shared<char>(0)) {}

int AwardPoolMgr::Init(vantor2::timer_wapper::TimerQueue& timers,
                       vantor2::TcpHanlderWrapper* connector) {
  timers_ = &timers;
  gatewayconnector_ = connector;
  return EnableAlarm(kFirstSyncSeconds);
}

int AwardPoolMgr::EnableAlarm(long seconds) {
  // The callback holds a raw `this`, and the weak token tells whether it is still valid: the token
  // dies with the pool, so lock() then gives null. Capturing the shared_ptr itself would keep the
  // token alive and defeat the test.
  std::weak_ptr<char> alive = alive_;
  return timers_->NewTimer(seconds, nullptr,
                           [this, alive](std::shared_ptr<vantor2::timer_wapper::Context>) {
                             if (alive.lock() != nullptr) OnAlarm();
                           });
}

void AwardPoolMgr::OnAlarm() {
  chips_type award_pool = 0;
  // A failed hand-over keeps the money here for the next synchronisation.
  if (DataLayer::getInstance()->UpdateAwardPool(local_award_pool_, award_pool) == 0) {
    local_award_pool_ = 0;
  }
  EnableAlarm(kSyncSeconds);
}

int32_t AwardPoolMgr::AwardFactor(int32_t fan, int32_t fan_200, int32_t fan_500,
                                  int32_t fan_800) {
  // The highest band is tested first and the bounds are exclusive: 801 gives fan_800, exactly 800
  // gives fan_500, and 200 gives 0.
  if (fan > 800) return fan_800;
  if (fan > 500) return fan_500;
  if (fan > 200) return fan_200;
  return 0;
}

void AwardPoolMgr::OnEvent(int32_t event, Context* ctx) {
  if (event != HU_PAI) return;
  // The cast gives null both for a null context and for one of another type, so the one test below
  // covers these cases.
  auto* hupai = dynamic_cast<HuPaiContext*>(ctx);
  if (hupai == nullptr || hupai->room_ == nullptr || hupai->player_ == nullptr) {
    FLOG(ERROR) << "HU_PAI without its room or winner";
    return;
  }
  OnHuPai(hupai);
}

void AwardPoolMgr::OnHuPai(HuPaiContext* ctx) {
  const RoomInfo& cfg = ctx->room_->getRoomCfg();
  const int32_t award_factor = AwardFactor(ctx->fan_, cfg.fan_200, cfg.fan_500, cfg.fan_800);
  // Left before GetAward, so a hand without a factor takes nothing from the shared pool.
  if (award_factor == 0) return;

  PlayerInterface* winner = ctx->player_;
  const uid_type mid = winner->GetUID();
  // Starting at 0 means that an award GetAward leaves unset ends at the `award <= 0` test.
  chips_type award = 0;
  chips_type award_pool = 0;
  chips_type old_award_pool = 0;
  DataLayer::getInstance()->GetAward(award_factor, award, award_pool, old_award_pool);
  LOG(INFO) << "AWARD, award_factor:=" << award_factor << ", award:=" << award
            << ", fan:=" << ctx->fan_ << ", room:=" << ctx->room_->GetID()
            << ", award_pool:=" << old_award_pool << ", cur_award_pool:=" << award_pool
            << ", mid:=" << mid;
  if (award <= 0) return;

  MaJiangMemberGame incr;
  incr.set_mid(static_cast<int32_t>(mid));
  incr.set_money(award);
  if (winner->UpdateGameData(incr) != 0) {
    // The award left the shared pool; it goes back with the next synchronisation.
    local_award_pool_ += award;
    FLOG(ERROR) << "award not paid, mid:=" << mid << ", award:=" << award;
    return;
  }
  // The winner has been paid by now, so a missing link costs only the report and must not return
  // the award to the pool.
  if (gatewayconnector_ == nullptr) {
    FLOG(ERROR) << "no link for the award report, mid:=" << mid << ", award:=" << award;
    return;
  }
  vantor2::Stream report(kCmdAwardReport);
  // The casts fix the width of the numbers on the wire; the order and widths have to match the
  // layout given at kCmdAwardReport.
  report.Write(int32_t{0});
  report.Write(static_cast<uint32_t>(mid));
  report.Write(winner->getRoleInfo().name);
  report.Write(ctx->fan_);
  report.Write(static_cast<int64_t>(award));
  report.Write(static_cast<int32_t>(ctx->room_->GetID()));
  report.End();
  gatewayconnector_->SendTo(report.GetNativeStream());
}
