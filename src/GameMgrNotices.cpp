// Notices of other servers, the room-card price tables, and what rooms ask of the core.

#include <glog/logging.h>

#include <vector>

#include "Common/CfgReader/CardCfgReader.h"
#include "Common/GwConnector.h"
#include "Common/func_log.h"
#include "src/GameMgr.h"
#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"
#include "src/ServerGlobals.h"

namespace {

// Carries out what other servers announce, answers the client's request for the price tables, and
// passes on what rooms need from the manager. Most of the work is handed to roommgr_, which finds,
// resets and frees the rooms; the methods here filter the input first by play type, id or creator.
// Answers go out through GwConnector by user id, so the receiver need not have a player object.
// The move between official rooms is the exception in style: it chains LeaveRoom and EnterRoom and
// depends on their order.
constexpr int kHoldemPlayType = 23;
constexpr int kOmahaPlayType = 24;
constexpr int kHundredPlayType = 26;

// A price by player count; a table row without that count prices it 0.
int PriceFor(const std::vector<int>& prices, size_t players) {
  // The player count is itself the index. A row of five prices covers the counts 0 to 4, so asking
  // for 4 gives the last price and asking for 5 gives 0.
  return players < prices.size() ? prices[players] : 0;
}

}  // namespace

// Type 1 becomes kind 5, any other type kind 6. A room number that finds no room is skipped and
// the rest of the list is still worked through.
void GameMgr::OnDismissClubRoom(int mid, const pt_club::CProtoNotifyDismissClubRoom& msg) {
  const int kind = msg.type() == 1 ? 5 : 6;
  for (int roomid : msg.room_id()) {
    RoomInterface* room = roommgr_->GetRoomObject(roomid);
    if (room != nullptr) room->DismissSucc_Outer(mid, kind);
  }
}

void GameMgr::OnResetLeagueRoom(int /*mid*/, const pt_club::CProtoNotifyResetLeague& msg) {
  // An unset id reads as 0 in protobuf, so a notice without a league resets nothing.
  if (msg.league_id() > 0) roommgr_->ResetLeagueRoom(msg.league_id());
}

// The hundred-player rooms in use reload their settings before their next round.
void GameMgr::OnChangeHundredConfig(int /*mid*/) {
  if (g_game_id != kHundredPlayType) return;
  FLOG(INFO) << " g_game_id:" << g_game_id;
  roommgr_->ChangeHundredConfig();
}

// The robot schedule of the hold'em servers is read again from the database.
void GameMgr::OnChangeRobotConfig(int /*mid*/) {
  if (g_game_id != kHoldemPlayType && g_game_id != kOmahaPlayType) return;
  FLOG(INFO) << " g_game_id:" << g_game_id;
  roommgr_->LoadRobotSchedulerFromDB();
}

// This arrives as a server notice, so mid is the sending server's id. The player who claims to be
// the creator is src_mid in the body, and that is the one compared with the room's creator.
void GameMgr::OnMyRoomAckBorard(int mid, const proto::CProtoReqMyRoomAckBorard& msg) {
  RoomInterface* room = roommgr_->GetRoomObject(msg.roomid());
  if (room == nullptr || room->IsEmptyRoom()) {
    FLOG(WARNING) << "ROOM IS NOT EXIST! roomid:" << msg.roomid();
    return;
  }
  if (room->GetCreaterUID() != msg.src_mid()) {
    FLOG(WARNING) << "NOT ROOM CREATER! roomid:" << msg.roomid() << " mid:" << mid;
    return;
  }
  proto::CProtoReqAckScoreBoard ack;
  ack.set_agree(msg.agree());
  ack.set_mid(msg.dst_mid());
  room->AckScoreBoard(&ack, false);
}

// Handles type 3 and passes over the rest without a log line. The amount is checked but does not
// scale the task: a notice of 500 diamonds adds a task value of 1, just as one of 10 does.
void GameMgr::OnAddCardCount(int /*mid*/, const proto::CProtoNotifyAddCardCount& msg) {
  if (msg.type() != 3) return;
  if (msg.club_id() < 1 || msg.diamond() < 1) {
    FLOG(ERROR) << "CLUB FUND ERROR! club_id:" << msg.club_id() << " diamond:" << msg.diamond();
    return;
  }
  proto::CProtoReqAddTaskValue task;
  task.set_m_mid(msg.mid());
  task.set_m_tasktype(4);
  task.set_m_taskvalue(1);
  GwConnector::getInstance()->BroadToServerByType(common::emEpType_Hall, proto::ReqAddTaskValue,
                                                  &task);
}

// The client gets one of two lists, chosen by this server's play type: card_items_pk for 23,
// card_items for the others, 24 included.
void GameMgr::OnGameConfig(int mid) {
  proto::CProtoRspGameConfig rsp;
  rsp.set_game_id(g_game_id);
  rsp.set_player_room_max(roommgr_->GetPlayerRoomNumLimit(mid));
  CardCfgReader* prices = CardCfgReader::getInstance();
  if (g_game_id == kHoldemPlayType) {
    for (const auto& entry : prices->GetCardCfgDN()) {
      const CardCostItemDN& row = entry.second;
      auto* item = rsp.add_card_items_pk();
      item->set_game_max(row.game_max_);
      item->set_creater_pay(row.creater_pay_);
      // In this table the shared price depends on the player count and the creator's price is a
      // single number. A row with six entries fills the counts 1 to 5 and leaves 6 and 7 at 0.
      item->set_aa_pay_1(PriceFor(row.aa_pays_, 1));
      item->set_aa_pay_2(PriceFor(row.aa_pays_, 2));
      item->set_aa_pay_3(PriceFor(row.aa_pays_, 3));
      item->set_aa_pay_4(PriceFor(row.aa_pays_, 4));
      item->set_aa_pay_5(PriceFor(row.aa_pays_, 5));
      item->set_aa_pay_6(PriceFor(row.aa_pays_, 6));
      item->set_aa_pay_7(PriceFor(row.aa_pays_, 7));
    }
  } else {
    for (const auto& entry : prices->GetCardCfg()) {
      const CardCostItem& row = entry.second;
      auto* item = rsp.add_card_items();
      item->set_game_max(row.game_max_);
      // Here it is the other way round: one shared price, and a creator's price for 2, 3 and 4
      // players.
      item->set_aa_pay(row.aa_pay_);
      item->set_creater_pay_2(PriceFor(row.creater_pays_, 2));
      item->set_creater_pay_3(PriceFor(row.creater_pays_, 3));
      item->set_creater_pay_4(PriceFor(row.creater_pays_, 4));
    }
  }
  GwConnector::getInstance()->SendToClient(mid, proto::RspGameConfig, &rsp);
}

void GameMgr::NotifyRoomPlayerCount(RoomInterface* room) {
  const int creator = room->GetCreaterUID();
  // Creator 0 means there is nobody to tell.
  if (creator == 0) return;
  proto::CProtoNotifyRoomPlayerCount notice;
  notice.set_roomid(static_cast<int32_t>(room->GetDeskID()));
  notice.set_curr_player_count(static_cast<int32_t>(room->GetPlayers().size()));
  notice.set_room_state(room->GetRoomState() == RoomInterface::emRoomState_Playing ? 1 : 0);
  GwConnector::getInstance()->SendToClient(creator, proto::NotifyRoomPlayerCount, &notice);
}

// The room's number and creator are read for the notice after the list entries are gone, so this
// has to run while the room still holds both.
void GameMgr::NotifyCreaterRemoveRoom(RoomInterface* room) {
  roommgr_->RemoveFromMyRoomList(room);
  roommgr_->DeleteClubRoomInRedis(room);
  proto::CProtoNotifyCreaterRemoveRoom notice;
  notice.set_roomid(static_cast<int32_t>(room->GetDeskID()));
  GwConnector::getInstance()->SendToClient(room->GetCreaterUID(), proto::NotifyCreaterRemoveRoom,
                                           &notice);
}

void GameMgr::FreeRoom(RoomInterface* room) { roommgr_->FreeRoom(room); }

// Returns -1 with the player left where he was if no target room is found. After that it returns 0
// even when the new room refuses him, since his old place may already be given up.
int GameMgr::OfficialClubChangeRoom(PlayerInterface* player, int club_id, int room_id,
                                    int level) {
  const uid_type mid = player->GetUID();
  int dest = 0;
  if (!roommgr_->OfficialClubChangeRoom(mid, club_id, level, room_id, dest)) return -1;
  // The move keeps the player's object and gateway binding: the old room lets him go with the
  // official-move mark, and only a refused entry into the new room ends his stay here.
  LeaveRoom(player, true, 1);
  // EnterRoom finds the player again by id, which works because type 1 made LeaveRoom keep him. If
  // the old room did not let him go, EntryRefusal answers -10, his room pointer is still set and
  // he is not released.
  EnterRoom(static_cast<int>(mid), dest);
  if (player->GetRoomObject() == nullptr) {
    FLOG(ERROR) << "move into official room failed, mid:" << mid << " roomid:" << dest;
    Release(player);
  }
  return 0;
}
