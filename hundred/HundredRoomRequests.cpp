// Members' requests beside betting and the banker queue (the room's players, a profile card,
// the hiding price, the gift row; chat prices, remarks, hiding and gifts are GameRoom's) and
// an administrator's dismissal.

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/Tracer.h"
#include "Common/dezhou.pb.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "hundred/HundredMaps.h"
#include "hundred/HundredRoom.h"
#include "src/ConfigMgr.h"
#include "src/money/FundRecords.h"

// Answers members' requests from the room's state or the database, and closes the room on an
// administrator's order. The replies only read: the player list is built from the members plus a
// system banker, and a profile comes from the persona table or the player's own loader. The
// dismissal is the part that changes money and membership. Its order matters: it logs while the
// stakes are still there, refunds them, sends the members out and clears the room last.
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
    // m_final_gold is the gain since entering: 150 now against 200 on entry gives -50. Without an
    // entry amount it is 0, since the whole fund would otherwise look like winnings.
    const auto entered = player_enter_gold.find(mid);
    entry->set_m_final_gold(
        Money(entered == player_enter_gold.end() ? decimal_double(0) : fund - entered->second));
  };
  for (const auto& [uid, member] : all_players_) {
    add(static_cast<int>(uid), member->GetLoginData().nickname(), "", MemberBalance(member));
  }
  if (dealer_ == emDlt_SysDealer) {
    add(DealerInfo.Playerid, DealerInfo.Name, DealerInfo.FaceUlr, DealerInfo.ClubFund);
  }
  player->SendProto(proto_dezhou::RspRoomPlayers, &msg);
}

// The reply is sent whichever branch filled it, so an unknown persona yields an unfilled card and
// not silence.
void HundredRoom::OnReqPlayerInfo(PlayerInterface* player, proto_dezhou::CProtoReqPlayerInfo* req) {
  proto_dezhou::CProtoRspPlayerInfo msg;
  if (IsPersona(req->dst_mid())) {
    GetSysDealerInfo(req->dst_mid(), &msg);
  } else {
    player->LoadPlayerInfoHundred(req->dst_mid(), &msg, GetClubID(), gold_type_);
  }
  player->SendProto(proto_dezhou::RspPlayerInfo, &msg);
}

// The profile comes from memory and the statistics from the banker rows that LogPlayerRoom writes,
// limited to this club and money type.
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
  // Each row is one room, so the row count is the room count: rows with 12 and 8 games give 2
  // rooms and 20 games. A failed query counts as no rows, and the card goes out with zero
  // statistics.
  const int rooms = rows == nullptr ? 0 : static_cast<int>(rows->RowCount());
  for (int i = 0; i < rooms; ++i) {
    games += static_cast<int>(rows->GetItemLong(i, "game_count"));
    total += decimal_double(rows->GetItemDouble(i, "total_score"));
  }
  stat->set_room_count(rooms);
  stat->set_game_count(games);
  stat->set_total_score(Money(total));
}

void HundredRoom::OnReqGetHideCost(PlayerInterface* player) {
  proto_dezhou::CProtoRspGetHideCost msg;
  // The price applies from exactly kHideSeconds of hide time upwards; below that the answer is 0.
  msg.set_m_cost(player->get_hide_time() >= kHideSeconds ? ConfigMgr::getInstance()->GetHideCost()
                                                        : 0);
  player->SendProto(proto_dezhou::RspGetHideCost, &msg);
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
    // Both log methods look at player_bet, LogRoomBrief returning at once when it is empty, so
    // they have to run before the refund clears it.
    if (game_state_ == Playing || game_state_ == Freezing) LogGame(0);
    LogRoomBrief();
  }
  // A round still taking stakes never settles: every stake goes back, to whoever made it, and
  // a player banker's cover to him.
  if (game_state_ == Playing) {
    // Works on a copy, so the cover can be merged with any stake under the banker's mid and each
    // person is paid in one amount.
    std::map<int, fund_type> held = player_bet;
    if (banker_cover_ > decimal_double(0)) held[DealerInfo.Playerid] += banker_cover_;
    for (const auto& stake : held) {
      const int mid = stake.first;
      const fund_type amount = stake.second;
      // If FoundOut fails, the payment is not attempted at all. The amount passed third includes
      // what he was owed before: 30 unpaid plus a stake of 100 gives 130, with 100 as this refund.
      if (!FoundOut(mid) ||
          PayFromRecord(mid, GetPlayerGoleNum(mid), ValueOr0(unpaid_, mid) + amount, amount,
                        Tracer::emCreateReturn) != FundRecords::Payout::kPaid) {
        FLOG(ERROR) << "roomid:" << GetID() << " mid:" << mid << " not refunded:" << amount
                    << ", kept in his fund record, paid once the stores take it";
        // The session ends here: the retry pays what its table still claims of him.
        RetryUnpaid(mid, Tracer::emCreateReturn);
      }
    }
    // Each amount has now been paid or left to the retry, so the room drops its own note of them.
    player_bet.clear();
    banker_cover_ = 0;
  }
  // A copy is walked so that the loop stays valid if leaving removes a member from all_players_.
  const std::map<uid_type, PlayerInterface*> members = all_players_;
  for (const auto& [mid, member] : members) {
    if (member->GetSeat() != Table::INVALID_SEAT && GetSeatData(member->GetSeat()) != nullptr) {
      SitUp_(member);
      member->set_final_score(0);
    }
    // The qualified name calls the base class version directly, without virtual dispatch.
    RoomBase::Leave(member);
  }
  ClearRoom(false, false);
}
