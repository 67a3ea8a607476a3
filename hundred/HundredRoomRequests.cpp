// Members' requests beside betting and the banker queue (the room's players, chat prices, a
// profile card, remarks, hiding one's records, gifts) and an administrator's dismissal.
// Paid services charge first and grant only what was paid for.

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/Tracer.h"
#include "Common/dezhou.pb.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "hundred/HundredRoom.h"
#include "src/ConfigMgr.h"
#include "src/Player.h"

namespace {

constexpr int kHidePeriod = 86400;  // seconds one hiding purchase lasts
constexpr int kGiftPrice = 50;      // gold
constexpr int kErrGiftGold = 1;     // gift replies: not enough gold
constexpr int kErrGiftReceiver = 2;  // gift replies: the receiver is not seated

}  // namespace

void HundredRoom::OnRoomPlayers(PlayerInterface* player) {
  proto_dezhou::CProtoRspRoomPlayers msg;
  auto add = [&](int mid, const std::string& name, const std::string& image, decimal_double fund) {
    auto* entry = msg.add_roomplayers();
    entry->set_m_uid(mid);
    entry->set_m_nickname(name);
    entry->set_m_img_url(image);
    entry->set_m_in_room(1);
    entry->set_m_sitdown(0);
    entry->set_m_take_gold(Money(fund));
    const auto entered = player_enter_gold.find(mid);
    entry->set_m_final_gold(
        Money(entered == player_enter_gold.end() ? decimal_double(0) : fund - entered->second));
  };
  for (const auto& [uid, member] : all_players_) {
    add(static_cast<int>(uid), member->GetLoginData().nickname(), "", GetPlayerGoleNum(member));
  }
  if (dealer_ == emDlt_SysDealer) {
    add(DealerInfo.Playerid, DealerInfo.Name, DealerInfo.FaceUlr, DealerInfo.ClubFund);
  }
  player->SendProto(proto_dezhou::RspRoomPlayers, &msg);
}

void HundredRoom::OnChatCostCfg(PlayerInterface* player) {
  proto_dezhou::CProtoRspChatCostCfg msg;
  for (const auto& [type, cost] : ConfigMgr::getInstance()->GetAllChatCost()) {
    auto* item = msg.add_item();
    item->set_type(type);
    item->set_cost(cost);
  }
  player->SendProto(proto_dezhou::RspChatCostCfg, &msg);
}

void HundredRoom::OnReqPlayerInfo(PlayerInterface* player, proto_dezhou::CProtoReqPlayerInfo* req) {
  proto_dezhou::CProtoRspPlayerInfo msg;
  if (IsPersona(req->dst_mid())) {
    GetSysDealerInfo(req->dst_mid(), &msg);
  } else {
    player->LoadPlayerInfoHundred(req->dst_mid(), &msg, GetClubID(), gold_type_);
  }
  player->SendProto(proto_dezhou::RspPlayerInfo, &msg);
}

void HundredRoom::GetSysDealerInfo(int mid, proto_dezhou::CProtoRspPlayerInfo* reply) {
  const auto it = m_sys_dealer_infos.find(mid);
  if (it == m_sys_dealer_infos.end()) return;
  const SysDealerInfo& persona = it->second;
  reply->set_gender(persona.sex);
  reply->set_nickname(persona.name);
  reply->set_img_url(persona.icon);
  reply->set_mid(mid);
  reply->set_gold(Money(persona.score));
  reply->set_remarks(persona.name);
  reply->set_playmark("");
  reply->set_hide(false);
  // The persona's last 7 days as banker, one row per room.
  auto rows = DataLayer::getInstance()->Query(Sprintf(
      "SELECT SUM(score) AS total_score, COUNT(*) AS game_count  FROM "
      "`%s`.`player_texas_hundred_log` WHERE `club_id` = %d AND `gameid` = 26 AND `mid` = %d AND "
      "DATE_SUB(CURDATE(), INTERVAL 7 DAY) <= DATE(`log_time`) AND `room_type` = %d GROUP BY "
      "`roomid`;",
      PlayLogDb().c_str(), GetClubID(), mid, gold_type_));
  proto::CProtoRspPlayerStat* stat = reply->mutable_stat();
  int games = 0;
  decimal_double total = 0;
  const int rooms = rows == nullptr ? 0 : static_cast<int>(rows->RowCount());
  for (int i = 0; i < rooms; ++i) {
    games += static_cast<int>(rows->GetItemLong(i, "game_count"));
    total += decimal_double(rows->GetItemDouble(i, "total_score"));
  }
  stat->set_room_count(rooms);
  stat->set_game_count(games);
  stat->set_total_score(Money(total));
}

void HundredRoom::OnReqSetRemark(PlayerInterface* player, proto_dezhou::CProtoReqSetRemark* req) {
  proto_dezhou::CProtoRspSetRemark msg;
  msg.set_remarks(req->remarks());
  msg.set_playmark(req->playmark());
  PlayerInterface* target = GetPlayer(req->dst_mid());
  if (target == nullptr) {
    msg.set_err(proto::ERROR_PLAYER_NOT_EXIST);
  } else if (req->remarks() == target->GetLoginData().nickname() && req->playmark().empty()) {
    msg.set_err(0);  // the nickname itself is no remark: nothing to store
  } else if (player->check_mark_islimit()) {
    msg.set_err(proto::ERROR_MARK_LIMIT);
  } else {
    msg.set_err(player->set_mark(req->dst_mid(), req->remarks(), req->playmark()));
  }
  player->SendProto(proto_dezhou::RspSetRemark, &msg);
}

void HundredRoom::OnReqGetHideCost(PlayerInterface* player) {
  proto_dezhou::CProtoRspGetHideCost msg;
  msg.set_m_cost(player->get_hide_time() >= kHidePeriod ? ConfigMgr::getInstance()->GetHideCost()
                                                        : 0);
  player->SendProto(proto_dezhou::RspGetHideCost, &msg);
}

void HundredRoom::OnReqHideRecord(PlayerInterface* player, proto_dezhou::CProtoReqHideRecord* req) {
  proto_dezhou::CProtoRspHideRecord msg;
  msg.set_type(req->type());
  if (req->type() == 0) {
    if (!player->get_hide()) {
      FLOG(ERROR) << "player->get_hide() == false";
      return;
    }
    player->set_hide(false);
    msg.set_err(0);
    player->SendProto(proto_dezhou::RspHideRecord, &msg);
    return;
  }
  if (player->get_hide()) {
    FLOG(ERROR) << "player->get_hide() == true";
    return;
  }
  const int since = player->get_hide_time();
  if (since < kHidePeriod) {
    // The period bought last is still running.
    player->set_hide(true);
    msg.set_err(0);
    msg.set_hide_time(kHidePeriod - since);
    player->SendProto(proto_dezhou::RspHideRecord, &msg);
    return;
  }
  const int price = ConfigMgr::getInstance()->GetHideCost();
  if (player->GetCardCount() < price ||
      !player->ChangeCardCount(-price, Tracer::emHideRecord, std::to_string(GetID()),
                               std::to_string(GetClubID()))) {
    msg.set_err(proto::ERROR_GOLD_LACK);
    msg.set_type(0);
    msg.set_hide_time(0);
    player->SendProto(proto_dezhou::RspHideRecord, &msg);
    return;
  }
  player->update_hide_time();
  player->set_hide(true);
  msg.set_err(0);
  msg.set_hide_time(kHidePeriod);
  player->SendProto(proto_dezhou::RspHideRecord, &msg);
}

void HundredRoom::OnReqGiftGiving(PlayerInterface* player, proto_dezhou::CProtoReqGiftGiving* req) {
  if (player->GetSeat() == Table::INVALID_SEAT || GetSeatData(player->GetSeat()) == nullptr) {
    FLOG(ERROR) << "pUser->GetSeat() == Table::INVALID_SEAT, mid:" << player->GetUID();
    return;
  }
  proto_dezhou::CProtoRspGiftGiving msg;
  msg.set_gift_id(req->gift_id());
  msg.set_sender(static_cast<int32_t>(player->GetUID()));
  msg.set_recver(req->player_id());
  std::vector<PlayerInterface*> seated;
  bool receiver_seated = false;
  for (int no = emPos_Dealer; no <= AreaEnd(); ++no) {
    MaJiangSeatData* seat = GetSeatData(no);
    if (seat == nullptr || seat->player_ == nullptr) continue;
    seated.push_back(seat->player_);
    receiver_seated |= static_cast<int>(seat->player_->GetUID()) == req->player_id();
  }
  if (!receiver_seated) {
    msg.set_err(kErrGiftReceiver);
    player->SendProto(proto_dezhou::RspGiftGiving, &msg);
    return;
  }
  if (player->GetCardCount() < kGiftPrice ||
      !player->ChangeCardCount(-kGiftPrice, Tracer::emGiftGivingCost, std::to_string(GetID()),
                               std::to_string(GetClubID()))) {
    msg.set_err(kErrGiftGold);
    player->SendProto(proto_dezhou::RspGiftGiving, &msg);
    return;
  }
  for (PlayerInterface* receiver : seated) receiver->SendProto(proto_dezhou::RspGiftGiving, &msg);
  LogGift(static_cast<int>(player->GetUID()), req->player_id(), req->gift_id());
}

void HundredRoom::LogGift(int sender, int receiver, int item) {
  Tracer::getInstance()->WriteLog(
      Sprintf("INSERT INTO `%s`.`giftgiving_log`(`sender_id`, `receiver_id`, `item_id`) "
              "VALUE(%d,%d,%d);",
              PlayLogDb().c_str(), sender, receiver, item));
}

void HundredRoom::GmDismiss() {
  BroadDismissStatus(emDismiss_GMDissmiss, 0);
  if (room_state_ == emRoomState_Playing || room_state_ == emRoomState_FinalReport ||
      room_state_ == emRoomState_Pause) {
    if (game_state_ == Playing || game_state_ == Freezing) LogGame(0);
    LogRoomBrief();
  }
  // A round still taking stakes never settles: every stake goes back, to whoever made it.
  if (game_state_ == Playing) {
    for (const auto& [mid, stake] : player_bet) {
      if (UpdataPlayerGoldNum(mid, stake, GetPlayerGoleNum(mid), Tracer::emCreateReturn) != 0) {
        FLOG(ERROR) << "roomid:" << GetID() << " mid:" << mid << " stake not refunded:" << stake;
        continue;
      }
      Player::DelRedisPlayerFundKey(GetClubID(), mid, gold_type_);
    }
    player_bet.clear();
  }
  const std::map<uid_type, PlayerInterface*> members = all_players_;
  for (const auto& [mid, member] : members) {
    if (member->GetSeat() != Table::INVALID_SEAT && GetSeatData(member->GetSeat()) != nullptr) {
      SitUp_(member);
      member->set_final_score(0);
    }
    RoomBase::Leave(member);
  }
  ClearRoom(false, false);
}
