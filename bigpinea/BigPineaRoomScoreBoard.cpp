// The room's side of the buy-in applications (score boards): how a player comes to the table,
// the list of applications, their expiry and the loading of amounts granted during a hand;
// and the administrator's forced dismissal, which pays every stack back.

#include <map>
#include <optional>
#include <string>

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/Player.h"

namespace {

// Buy-in applications live in each player's own records, keyed by time, and in cache_seat for
// players who left. CheckPopScoreBoard reads the latest one to decide whether a player may sit,
// must wait or has to apply. A timer that renews itself every second refuses pending applications
// that are too old. Amounts granted during a hand wait in add_score_ until OnLoadScoreBoard moves
// them into the stack.
constexpr long kOneSecondMs = 1000;
constexpr int kRefundType = 4;  // a stack paid back, in the money records

bool Pending(const PlayerInterface::PlayerStatInfo& info) {
  return info.state == PlayerInterface::Player_Apply;
}

}  // namespace

// Answers with one of the kPop codes. The amount behind gold is written only where a stack or an
// approved buy-in is known; on the other paths the caller's value stays as it was.
int BigPineaRoom::CheckPopScoreBoard(PlayerInterface* player, fund_type* gold) {
  const std::optional<fund_type> read = UsableMoney(player);
  // Money that could not be read is reported as such and not treated as zero.
  if (!read) return kPopMoneyUnread;
  const fund_type have = *read;
  const int mid = static_cast<int>(player->GetUID());
  auto left = leave_fond_mids_.find(mid);
  // Someone who left with 500 and now has 300 must apply, with 500 passed back. If his money
  // covers the old stack, the checks below decide.
  if (left != leave_fond_mids_.end() && left->second > have) {
    *gold = left->second;
    return kPopApply;
  }
  if (all_players_.count(player->GetUID()) == 0) return kPopApply;
  PlayerInterface::PlayerStatInfo* info = player->getStatInfo(player->get_apply_time());
  if (info == nullptr) return kPopApply;
  const bool in_range = GetMinGold() <= info->gold && info->gold <= GetMaxGold();
  if (info->state == PlayerInterface::Create_Agree || info->state == PlayerInterface::Auto_Agree) {
    const fund_type stack = player->get_final_score();
    // With a minimum of 100, a stack of 150 seats a player who has 200, while one who has 120 must
    // apply.
    if (stack >= GetMinGold()) {
      *gold = stack;
      return stack <= have ? kPopSeatNow : kPopApply;
    }
    // An approved player who has not played yet has no stack, so the approved amount is used. A
    // stack above zero but under the minimum falls through to a new application.
    if (stack == fund_type(0) && !player->is_normal_game() && in_range) {
      *gold = info->gold;
      return info->gold <= have ? kPopSeatNow : kPopApply;
    }
    return kPopApply;
  }
  if (Pending(*info)) {
    if (in_range) return kPopWait;
    // A pending amount outside the room's limits can no longer be approved as it stands; refusing
    // it here stops the player from waiting on it.
    info->state = PlayerInterface::Create_Refuse;
  }
  return kPopApply;
}

void BigPineaRoom::AddApplication(const PlayerInterface::PlayerStatInfo& info, int uid,
                                  const std::string& nickname, const std::string& img,
                                  int bet_rate, proto::CProtoRspApplyScoreBoardList* list) {
  proto::CProtoPlayerStatInfo* item = list->add_item();
  item->set_m_uid(uid);
  item->set_m_nickname(nickname);
  item->set_m_img_url(img);
  item->set_m_bet_rate(bet_rate);
  item->set_m_room_name(room_options_->m_room_name());
  item->set_m_create_nick(nickname);
  item->set_m_gold(info.gold.str(1));
  item->set_m_state(info.state);
  item->set_m_time(info.apply_time);
  item->set_m_roomid(GetID());
  // Only ever raises the flag, so one pending application is enough; the caller lowers it before
  // the first item.
  if (Pending(info)) list->set_m_new_apply(true);
}

int BigPineaRoom::ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList* list) {
  list->set_m_new_apply(false);
  for (const auto& [uid, player] : all_players_) {
    if (uid == creater_mid_) continue;
    for (const auto& [time, info] : player->getAllStatInfo()) {
      AddApplication(info, static_cast<int>(uid), player->GetLoginData().nickname(),
                     player->GetLoginData().img_url(), player->get_bet_rate(), list);
      // The item just added is the last in the list. Seat and game id are filled only for players
      // still in the room.
      proto::CProtoPlayerStatInfo* item = list->mutable_item(list->item_size() - 1);
      item->set_seatno(player->GetSeat());
      item->set_m_game_id(GetCommPlayType()->m_gameid());
    }
  }
  for (const auto& [uid, left] : cache_seat) {
    if (static_cast<uid_type>(uid) == creater_mid_) continue;
    for (const auto& [time, info] : left.apply_dz) {
      AddApplication(info, uid, left.nickname, left.img_url, left.bet_rate_, list);
    }
  }
  return 0;
}

void BigPineaRoom::CheckTimeOutScoreBoard() {
  const time_t now = Now();
  std::vector<int> expired;
  for (const auto& [uid, player] : all_players_) {
    if (uid == creater_mid_) continue;
    for (const auto& [time, info] : player->getAllStatInfo()) {
      if (Pending(info) && now - info.apply_time >= kApplyLifetime) {
        expired.push_back(static_cast<int>(uid));
        // One entry per player is enough, since the refusal below is addressed by player id.
        break;
      }
    }
  }
  // The answer may seat nobody but changes the players' records: walk a copy.
  for (int mid : expired) {
    proto::CProtoReqAckScoreBoard ack;
    ack.set_mid(mid);
    ack.set_agree(0);
    AckScoreBoard(&ack, true);
  }
  // Those who left cannot be answered through AckScoreBoard's player records, so the saved
  // application is marked directly.
  for (auto& [uid, left] : cache_seat) {
    if (static_cast<uid_type>(uid) == creater_mid_) continue;
    for (auto& [time, info] : left.apply_dz) {
      if (!Pending(info) || now - info.apply_time < kApplyLifetime) continue;
      info.state = PlayerInterface::TimeOut_Refuse;
      RaiseEvent(RoomListener::Modify_APPLY, nullptr);
    }
  }
  // Renews the one-second timer; without this line expiry would stop after a single pass.
  NewTimer(kOneSecondMs, RoomTimerContext::DZ_ONE_SECOND, nullptr);
}

void BigPineaRoom::OnLoadScoreBoard() {
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!IsValidSeat(*it)) continue;
    MaJiangSeatData* data = it->data_.get();
    PlayerInterface* player = data->player_;
    DataOfDeZhou& dz = it->poker_data_->m_data_dz;
    // A stack of 80 with 50 granted becomes 130. Zeroing add_score_ afterwards keeps a second call
    // from adding the 50 again.
    if (data->add_score_ > fund_type(0)) {
      dz.bubi += data->add_score_;
      player->get_player_record_one().bubi += data->add_score_;
      data->final_score_ += data->add_score_;
      data->add_score_ = 0;
      dz.load_score = true;
    }
    const PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());
    // Without a carry record the seat's own buy-in is used, which already includes the amount
    // loaded above.
    player->set_bubi(carry != nullptr ? carry->carry_bet + carry->replenishment : dz.bubi);
    player->set_final_score(data->final_score_);
  }
}
