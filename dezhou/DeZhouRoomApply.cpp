// Buy-in applications as the hold'em room decides them: whether a player asking to sit must
// see the buy-in panel, the expiry of unanswered applications, the creator's list and the
// loading of approved top-ups into the stacks when a hand starts.

#include <optional>
#include <vector>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"

namespace {

// The bound is inclusive: an application made at second 1000 is still open at 1179 and expires at
// 1180.
constexpr int kApplyLifetimeSeconds = 180;

bool Approved(int state) {
  return state == PlayerInterface::Create_Agree || state == PlayerInterface::Auto_Agree;
}

}  // namespace

// Checks run from hard stops to softer cases, and the first that applies decides. The amount in
// gold is written only for an approved application, and then even when the answer is kPopApply
// because the balance is too small; on the other paths the caller's value stays as it was.
int DeZhouRoom::CheckPopScoreBoard(PlayerInterface* player, fund_type* gold) {
  int result = kPopApply;
  const std::optional<fund_type> read = UsableMoney(player);
  // A failed read is kept apart from a balance of zero, so it gets its own answer before any
  // amount is compared.
  if (!read) return kPopMoneyUnread;
  const fund_type balance = *read;
  const int mid = static_cast<int>(player->GetUID());
  auto left = leave_fond_mids_.find(mid);
  if (left != leave_fond_mids_.end() && left->second > balance) return kPopApply;
  // This second limit binds only in a fund room; elsewhere the recorded amount is ignored.
  auto won = leave_win_fond_mids.find(mid);
  if (won != leave_win_fond_mids.end() && won->second > topWinBet && IsFundRoom()) {
    return kPopApply;
  }
  if (all_players_.count(player->GetUID()) == 0) return kPopApply;
  // Only the record under the player's current apply time counts; his other records play no part
  // here.
  PlayerInterface::PlayerStatInfo* application = player->getStatInfo(player->get_apply_time());
  if (application == nullptr) return kPopApply;

  const score_value_type min_gold = GetMinGold();
  const score_value_type max_gold = GetMaxGold();
  const bool in_range = application->gold >= min_gold && application->gold <= max_gold;
  if (Approved(application->state)) {
    const score_value_type kept = player->get_final_score();
    // A kept stack of at least the minimum wins over the amount applied for. With a minimum of
    // 100, a kept stack of 150 and a balance of 120, gold becomes 150 but the answer is still
    // kPopApply. A stack above zero but under the minimum matches neither branch and also ends as
    // kPopApply.
    if (kept >= min_gold) {
      *gold = kept;
      result = kept <= balance ? kPopSeatNow : kPopApply;
    } else if (kept == score_value_type(0) && !player->is_normal_game() && in_range) {
      *gold = application->gold;
      result = application->gold <= balance ? kPopSeatNow : kPopApply;
    }
  }
  if (application->state != PlayerInterface::Player_Apply) return result;
  if (in_range) return kPopWait;
  // The limits no longer admit the amount asked for, so the application is closed; left open, it
  // would be judged again on the next call.
  application->state = PlayerInterface::Create_Refuse;
  return kPopApply;
}

void DeZhouRoom::CheckTimeOutScoreBoard() {
  const time_t now = Now();
  const int creator = GetCreaterUID();
  auto expired = [now](const PlayerInterface::PlayerStatInfo& info) {
    return info.state == PlayerInterface::Player_Apply &&
           now - info.apply_time >= kApplyLifetimeSeconds;
  };
  // Answering an application may change the room's players: walk a copy of the ids.
  std::vector<uint32_t> ids;
  for (const auto& entry : all_players_) ids.push_back(entry.first);
  for (uint32_t id : ids) {
    PlayerInterface* player = GetPlayer(id);
    // The lookup is repeated for each id because an earlier answer may have removed the player.
    // The creator's own applications do not expire here.
    if (player == nullptr || static_cast<int>(id) == creator) continue;
    // A copy again, so that AckScoreBoard can change the player's records without upsetting this
    // loop.
    const std::map<int, PlayerInterface::PlayerStatInfo> records = player->getAllStatInfo();
    for (const auto& [time, info] : records) {
      if (!expired(info)) continue;
      proto::CProtoReqAckScoreBoard ack;
      ack.set_mid(static_cast<int32_t>(id));
      ack.set_agree(0);
      AckScoreBoard(&ack, true);
    }
  }
  // Cached records are handled without a player object, so the state is changed in place and the
  // event carries no player. The loops must bind by reference for the change to last.
  for (auto& [mid, record] : cache_seat) {
    if (record.uid == creator) continue;
    for (auto& [time, info] : record.apply_dz) {
      if (!expired(info)) continue;
      info.state = PlayerInterface::TimeOut_Refuse;
      RaiseEvent(RoomListener::Modify_APPLY, nullptr);
    }
  }
  // No path returns before this line, so each pass arms the next tick.
  ArmTimer(1000, RoomTimerContext::DZ_ONE_SECOND);
}

// The new-application flag starts false and turns true as soon as one listed entry is still
// unanswered. The creator's own entries are skipped in both loops and so never raise it.
int DeZhouRoom::ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList* ack) {
  ack->set_m_new_apply(false);
  const int creator = GetCreaterUID();
  const std::string& room_name = GetPlayType().m_dezhou().m_room_name();
  auto add = [&](int uid, const std::string& nickname, const std::string& img, int bet_rate,
                 const PlayerInterface::PlayerStatInfo& info) {
    proto::CProtoPlayerStatInfo* item = ack->add_item();
    item->set_m_uid(uid);
    item->set_m_nickname(nickname);
    item->set_m_img_url(img);
    item->set_m_bet_rate(bet_rate);
    item->set_m_room_name(room_name);
    item->set_m_create_nick(nickname);
    item->set_m_gold(info.gold.str(1));
    item->set_m_state(info.state);
    item->set_m_time(info.apply_time);
    item->set_m_roomid(GetID());
    if (info.state == PlayerInterface::Player_Apply) ack->set_m_new_apply(true);
    return item;
  };
  for (const auto& [id, player] : all_players_) {
    if (static_cast<int>(id) == creator) continue;
    const proto::CProtoLoginData& login = player->GetLoginData();
    const int bet_rate = player->get_bet_rate();
    for (const auto& [time, info] : player->getAllStatInfo()) {
      // Seat and game id are filled in only for players in the room; rows from cache_seat leave
      // both unset.
      proto::CProtoPlayerStatInfo* item =
          add(static_cast<int>(id), login.nickname(), login.img_url(), bet_rate, info);
      item->set_seatno(player->GetSeat());
      item->set_m_game_id(GetCommPlayType()->m_gameid());
    }
  }
  for (const auto& [mid, record] : cache_seat) {
    if (record.uid == creator) continue;
    for (const auto& [time, info] : record.apply_dz) {
      add(record.uid, record.nickname, record.img_url, record.bet_rate_, info);
    }
  }
  return 0;
}

void DeZhouRoom::OnLoadScoreBoard() {
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!IsValidSeat(*it)) continue;
    MaJiangSeatData* data = it->data_.get();
    DataOfDeZhou& dz = it->poker_data_->m_data_dz;
    PlayerInterface* player = data->player_;
    // One top-up is booked in the room total, the hand data, the player's record and the stack
    // together. A stack of 300 with 200 waiting becomes 500, and add_score_ drops to 0 so that
    // another call cannot load it twice.
    if (data->add_score_ > score_value_type(0)) {
      total_gold += data->add_score_;
      dz.bubi += data->add_score_;
      player->get_player_record_one().bubi += data->add_score_;
      data->final_score_ += data->add_score_;
      data->add_score_ = 0;
      dz.load_score = true;
    }
    // This runs for seats without a top-up too, and after the booking above, because both the
    // fallback dz.bubi and final_score_ must already include it.
    PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());
    player->set_bubi(carry != nullptr ? carry->carry_bet + carry->replenishment : dz.bubi);
    player->set_final_score(data->final_score_);
  }
}
