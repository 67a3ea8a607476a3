#include "lottery/LotteryPlayer.h"

void LotteryPlayer::SetSysDealerInfo(int32_t mid, int32_t caff_id, const std::string& name,
                                     const std::string& icon, int64_t score) {
  player_type_ = ROBOT_TYPE;
  id_ = mid;
  caff_id_ = caff_id;
  name_ = name;
  icon_ = icon;
  gold_ = static_cast<double>(score);
}

void LotteryPlayer::SetRealPlayer(int32_t mid, int32_t caff_id, const std::string& name,
                                  fund_type gold) {
  player_type_ = REAL_PLAYER_TYPE;
  id_ = mid;
  caff_id_ = caff_id;
  name_ = name;
  gold_ = gold;
}
