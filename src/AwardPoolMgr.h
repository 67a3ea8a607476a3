#pragma once
// The jackpot shared by the rooms of the server. Money taken from the tables gathers in a local
// pool, which a periodic synchronisation (60 s after Init, then every 300 s) hands to the data
// layer's shared pool; a winning hand (HU_PAI) of more than 200, 500 or 800 fan pays the winner
// an award from the shared pool, by the room's factor for that band, and reports it (command
// 1029) on the link it was given.
//
// Event-loop thread only.

#include <cstdint>
#include <memory>

#include "db/DataRecords.h"
#include "src/RoomListener.h"

class HuPaiContext;
namespace vantor2 {
class TcpHanlderWrapper;
namespace timer_wapper {
class TimerQueue;
}
}  // namespace vantor2

class AwardPoolMgr : public RoomListener {
 public:
  static constexpr long kFirstSyncSeconds = 60;
  static constexpr long kSyncSeconds = 300;
  // Award report: int32 0, uint32 winner, string name, int32 fan, int64 award, int32 room.
  static constexpr int16_t kCmdAwardReport = 1029;

  AwardPoolMgr();
  // A synchronisation still queued does nothing once the pool is gone.
  ~AwardPoolMgr() override = default;

  // Keeps the queue that carries the synchronisations (it must outlive the pool) and the link
  // for award reports (not owned; may be null: reports are then skipped), and arms the first
  // synchronisation. 0, or -1 when the queue takes no timer (closed).
  int Init(vantor2::timer_wapper::TimerQueue& timers, vantor2::TcpHanlderWrapper* connector);

  // Adds money collected at the tables to the local pool.
  void UpdateAwardPool(chips_type gold) { local_award_pool_ += gold; }
  // Money collected since the last successful synchronisation.
  chips_type local_award_pool() const { return local_award_pool_; }

  // HU_PAI with a HuPaiContext pays the award; every other event is ignored.
  void OnEvent(int32_t event, Context* ctx) override;

  // The room factor for a hand of `fan` fan: `fan_800` above 800, `fan_500` above 500,
  // `fan_200` above 200, else 0 (no award).
  static int32_t AwardFactor(int32_t fan, int32_t fan_200, int32_t fan_500, int32_t fan_800);

 private:
  int EnableAlarm(long seconds);
  void OnAlarm();
  void OnHuPai(HuPaiContext* ctx);

  chips_type local_award_pool_ = 0;
  vantor2::TcpHanlderWrapper* gatewayconnector_ = nullptr;
  vantor2::timer_wapper::TimerQueue* timers_ = nullptr;
  std::shared_ptr<char> alive_;  // queued synchronisations hold it weakly
};
