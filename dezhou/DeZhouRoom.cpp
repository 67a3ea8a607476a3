#include "dezhou/DeZhouRoom.h"

std::map<int, DeZhouRoom::PlayDiffCfg> DeZhouRoom::s_play_cfgs_;

namespace {

constexpr int kHoldem = 23;
constexpr int kOmaha = 24;

// Insurance payout odds by number of outs, 1 to 20: the fewer the outs, the better the odds.
// Omaha's are lower because its four hole cards leave more ways to hit.
constexpr float kHoldemOdds[] = {31,  16,  10,  8,   6,   5,   4,   3.5, 3,   2.5,
                                 2.3, 2,   1.8, 1.6, 1.4, 1.3, 1.2, 1.1, 1,   0.8};
constexpr float kOmahaOdds[] = {24,  12,  8,   6,   4.5, 4,   3.2, 2.7, 2.3, 2,
                                1.7, 1.5, 1.3, 1.2, 1.1, 1,   0.8, 0.7, 0.6, 0.5};

DeZhouRoom::PlayDiffCfg MakeCfg(const float (&odds)[20], int max_players, int handcards) {
  DeZhouRoom::PlayDiffCfg cfg;
  for (int outs = 1; outs <= 20; ++outs) cfg.odds[outs] = odds[outs - 1];
  cfg.max_players = max_players;
  cfg.handcards_count = handcards;
  return cfg;
}

}  // namespace

DeZhouRoom::DeZhouRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
                       RoomTimer* room_timer)
    : GameRoom(roomid, cfg, ios, room_timer) {}

DeZhouRoom::~DeZhouRoom() {
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    it->data_.reset();
    it->poker_data_.reset();
  }
}

void DeZhouRoom::InitGlobalPlayCfg() {
  s_play_cfgs_[kHoldem] = MakeCfg(kHoldemOdds, 9, 2);
  s_play_cfgs_[kOmaha] = MakeCfg(kOmahaOdds, 8, 4);
}

const DeZhouRoom::PlayDiffCfg* DeZhouRoom::PlayCfg(int play_type) {
  auto it = s_play_cfgs_.find(play_type);
  return it == s_play_cfgs_.end() ? nullptr : &it->second;
}

score_value_type DeZhouRoom::GetSeatHandStake(Seat* seat) {
  // Once the hand is settled its stakes are on the stacks or in fees.
  if (game_state_ != Playing && game_state_ != Freezing) return 0;
  PokerData* poker = GetPokerData(seat);
  return poker != nullptr ? poker->m_data_dz.GetTotalFactor() : score_value_type(0);
}

Card DeZhouRoom::GetZhuaPai() { return Card(Card::UNKNOW_SUIT, Card::UNKNOW_FACE); }
