#pragma once
// The bankruptcy subsidy: a player whose gold has fallen to the configured lower limit is given
// a fixed amount of gold, a limited number of times a day. The room listener hands every player
// of a finished game to the monitor, the monitor compares the player's gold with the limit, and
// the handler pays and tells the player (command 1031 through his room).
//
// Settings (application configuration, element "learner"): "gold_lower_limit", "gift_gold",
// "gift_gold_count". Event-loop thread only.

#include <cstdint>
#include <memory>

#include "db/DataRecords.h"
#include "src/RoomListener.h"
#include "vantor2/singleton.h"

class Configure;
class PlayerInterface;

// Pays the subsidy and tells the player.
class BankruptcyHandler {
 public:
  // Notice to the subsidised player: int32 subsidies left today, int64 the subsidy, int64 his
  // gold after it.
  static constexpr int16_t kCmdSubsidy = 1031;

  virtual ~BankruptcyHandler() = default;

  // Reads "gift_gold" and "gift_gold_count" of "learner" from `app_cfg`: 0, or -1 (logged) when
  // one is missing. A negative value stops the process.
  int Init(const Configure& app_cfg);
  // Pays the subsidy unless the player had all of today's; only a payment the data layer took
  // counts toward the day's number and is announced.
  void OnGoldBankruptcy(PlayerInterface* player);

 private:
  chips_type subsidy_ = 0;
  int32_t times_per_day_ = 0;
};

// Compares each player's gold with the lower limit. A process-wide singleton; idle until Init.
class BankruptcyMonitor : public Singleton<BankruptcyMonitor> {
 public:
  BankruptcyMonitor() = default;
  virtual ~BankruptcyMonitor() = default;

  // Reads "gold_lower_limit" of "learner" from `app_cfg` and makes the handler: 0, or -1 (logged)
  // when a setting is missing.
  int Init(const Configure& app_cfg);
  // Hands a human player whose own gold is at or below the limit to the handler; does nothing
  // (with a log line) before a successful Init.
  void Scan(PlayerInterface* player);

 private:
  chips_type bankruptcy_lower_limit_ = 0;
  std::unique_ptr<BankruptcyHandler> bankruptcy_handler_;
};

// The room listener: at GAME_OVER every player of the room is scanned.
class BankruptcyMonitorAdapation : public RoomListener {
 public:
  void OnEvent(int32_t event, Context* ctx) override;
};
