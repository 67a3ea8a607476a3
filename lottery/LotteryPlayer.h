#pragma once
// A person the lottery room deals with: a real player who opened the lottery view, or a system
// banker persona (a row of lottery_sys_dealer_player) whose chips live only in memory. The room
// holds players through shared pointers in several maps at once; an object lives while any
// of them refers to it.

#include <cstdint>
#include <memory>
#include <string>

#include "Common/decimal_double.h"

class LotteryPlayer {
 public:
  static constexpr int32_t REAL_PLAYER_TYPE = 1;
  static constexpr int32_t ROBOT_TYPE = 0;

  virtual ~LotteryPlayer() = default;

  // Makes this object the persona `mid` of club `caff_id` holding `score` chips.
  void SetSysDealerInfo(int32_t mid, int32_t caff_id, const std::string& name,
                        const std::string& icon, int64_t score);
  // Makes this object real player `mid` of club `caff_id` with `gold` chips as last read.
  void SetRealPlayer(int32_t mid, int32_t caff_id, const std::string& name, fund_type gold);

  int32_t GetID() const { return id_; }
  int32_t GetPlayerType() const { return player_type_; }
  int32_t GetCaffID() const { return caff_id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetIcon() const { return icon_; }
  // The chips as last read or changed.
  fund_type GetChip(bool) const { return gold_; }

 private:
  int32_t player_type_ = ROBOT_TYPE;
  int32_t id_ = 0;
  int32_t caff_id_ = 0;
  fund_type gold_;
  std::string name_;
  std::string icon_;
};

using LotteryPlayerPtr = std::shared_ptr<LotteryPlayer>;
