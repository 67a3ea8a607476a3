// A pooled room becoming a room (CreateRoom, the seat count), forgetting its session
// (RoomClean) and an administrator's dismissal (GmDismiss).

#include <cstdlib>
#include <string>
#include <vector>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "src/ConfigMgr.h"
#include "src/Player.h"

namespace {

// Every turn lasts this long, whatever the creator chose.
constexpr int kThinkTime = 15;
// The official club's rooms come in this club type and take their fee rate from the
// configuration's table by big blind.
constexpr int kOfficialClubType = 1;

}  // namespace

void DeZhouRoom::CreateRoom(int /*robot_count*/, int mid, bool limit_free) {
  FLOG(INFO) << "creater_mid_ = " << mid;
  const time_t now = Now();
  last_use_time_ = static_cast<int>(now);
  if (mid > 0) creater_mid_ = static_cast<uid_type>(mid);

  room_options_ = m_pb_playtype_.mutable_m_dezhou();
  room_options_->set_m_think_time(kThinkTime);
  cur_op_time = kThinkTime;
  GenerateDeskID();
  ResetPlayerMax();

  const proto::CProtoCommonOption& comm = *GetCommPlayType();
  game_max_ = comm.m_roundcount();
  gold_type_ = room_options_->m_gold_type();
  limit_free_ = limit_free;
  game_count_ = 0;
  room_state_ = emRoomState_Wait;

  const decimal_double small_blind(std::strtod(room_options_->m_small_blind().c_str(), nullptr));
  topWinBet = small_blind < decimal_double(1.0) ? decimal_double(500) : small_blind * 500;
  SetCostRate(comm.m_club_type() == kOfficialClubType
                  ? ConfigMgr::getInstance()->GetGameCost(small_blind * 2)
                  : comm.m_cost_rate());
  FLOG(INFO) << "roomid:" << GetID() << ",creater_mid:" << creater_mid_;

  robot_count_ = 0;
  create_room_time_ = now;
  FinishOpening();
}

void DeZhouRoom::ResetPlayerMax() {
  // The count is read unsigned, so a negative count counts as too many.
  unsigned int count = static_cast<unsigned int>(GetCommPlayType()->m_playercount());
  const int max_players = play_cfg_ != nullptr ? play_cfg_->max_players : table_->number_of_seats();
  if (count == 0 || count > 9 || count == 1) count = static_cast<unsigned int>(max_players);
  roombasecfg_.maxplayer = static_cast<int>(count);
  table_->reset(static_cast<int>(count));
  roomcfg_.maxplayer = static_cast<int>(count);
}

void DeZhouRoom::RoomClean() {
  FLOG(INFO) << "enter DeZhouRoom::RoomClean()";
  ClearSessionData();
  dealer_ = 0;
  isEnd = false;
  clear_room_time_out_ = false;
  m_vTestCards.clear();
  Test_Gen_Cards.clear();
  club_insure.clear();
  club_mid.clear();
  departed_stake_owner_.clear();
  departed_owed_.clear();
  departed_paying_.clear();
  total_blind_score_ = 0;
  total_base_score_ = 0;
  total_gold = 0;
  max_pool = 0;
  baoxian_pot = 0;
  xitong_pay = 0;
}

void DeZhouRoom::ClearRoom(bool notify, bool stop_server) {
  ReturnDepartedStakes();
  GameRoom::ClearRoom(notify, stop_server);
}

void DeZhouRoom::GmDismiss() {
  BroadDismissStatus(emDismiss_GMDissmiss, 0);
  const bool in_hand = game_state_ == Playing || game_state_ == Freezing;
  if (room_state_ == emRoomState_Playing || room_state_ == emRoomState_FinalReport ||
      room_state_ == emRoomState_Pause) {
    if (in_hand) LogGame(dealer_);
    LogRoomBrief();
  }
  std::vector<uint32_t> ids;
  for (const auto& entry : all_players_) ids.push_back(entry.first);
  for (uint32_t id : ids) {
    PlayerInterface* player = GetPlayer(id);
    if (player == nullptr) continue;
    Seat* seat = GetSeat(player->GetSeat());
    MaJiangSeatData* data = GetSeatData(seat);
    if (data != nullptr && data->player_ == player) {
      fund_type amount = data->HeldAtTable();
      if (in_hand) amount += GetSeatHandStake(seat);
      // A refund that is not made leaves the player's fund record claiming the amount, which
      // the money retry pays once the room is cleared (or the start-up refund, should the
      // process stop first); nothing is lost with the seat. What the table holds of him from a
      // seat he left is claimed beside it: paid with it, or, when it is not, claimed in the
      // same record and paid with it by the retry, never apart (ClearRoom would pay it twice).
      if (PayHoldingBack(player, amount, ClaimedBesideSeat(static_cast<int>(id))) !=
          FundRecords::Payout::kPaid) {
        FLOG(ERROR) << "refund not made, kept in the fund record, paid once the stores take it,"
                    << " roomid:" << GetID() << ",mid:" << id << ",amount:" << amount;
        ForgetDepartedStakes(static_cast<int>(id));
      }
      ReleaseSeat(seat);
    }
    RoomBase::Leave(player);
  }
  ClearRoom(false, false);
}
