// Room creation: the creator's checks, the league fee, a room from the pool and its set-up.

#include <glog/logging.h>

#include <optional>
#include <vector>

#include "Common/GwConnector.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "src/money/AccountStore.h"
#include "src/ConfigMgr.h"
#include "src/money/FundRecords.h"
#include "src/GameMgr.h"
#include "src/GameRoom.h"
#include "src/money/MoneyAnswers.h"
#include "src/money/MoneyChanges.h"
#include "src/money/ParkedFunds.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"
#include "src/RoomInterface.h"
#include "src/RoomKinds.h"
#include "src/ServerCore.h"
#include "src/money/SettledChanges.h"
#include "src/TextLimits.h"

namespace {

// The analytics events of a new room, in ascending order.
std::vector<int> CreationEvents(bool club, const proto::CProtoDeZhouOption& dezhou) {
  std::vector<int> events;
  if (club) {
    events.push_back(proto::MURVEL_EVENT_CREATE_ROOM_FROM_CLUB);
    if (dezhou.m_allow_enter()) events.push_back(proto::MURVEL_EVENT_CLUB_CREATE_ROOM_LIMIT_CARRY);
    if (dezhou.m_insurance()) events.push_back(proto::MURVEL_EVENT_CLUB_CREATE_ROOM_INSURE);
  } else {
    if (dezhou.m_allow_enter()) events.push_back(proto::MURVEL_EVENT_QUICK_ROOM_LIMIT_CARRY);
    if (dezhou.m_insurance()) events.push_back(proto::MURVEL_EVENT_QUICK_ROOM_INSURE);
    events.push_back(proto::MURVEL_EVENT_QUICK_ROOM_CREATE);
  }
  return events;
}

void Reply(int mid, int code) {
  proto::CProtoRspCreateCsRoom rsp;
  rsp.set_m_errorcode(code);
  GwConnector::getInstance()->SendToClient(mid, proto::RspCreateCsRoom, &rsp);
}

void Reply(PlayerInterface* player, int code) {
  proto::CProtoRspCreateCsRoom rsp;
  rsp.set_m_errorcode(code);
  player->SendProto(proto::RspCreateCsRoom, &rsp);
}

// Takes the league fee. His record of room cards owed names the debit first and claims the fee
// once it is taken, until the fee is given back (ReturnLeagueFee, or his room when it barely
// played) or his room keeps it, so that a stop in between gives it back at the next start. A
// debit whose answer is lost counts as not taken, and is given back once found made.
bool TakeLeagueFee(PlayerInterface* player, int fee, TableFundBooking* booking) {
  const int mid = static_cast<int>(player->GetUID());
  CardChange debit = CardChange::Short(mid, -fee, Tracer::emCreateCost, "", "");
  debit.id = MoneyChanges::NewId();
  if (!booking->WriteBeside(fund_type(fee), debit.id)) return false;
  int count = 0;
  const MoneyOutcome outcome = AccountStore::Get().ChangeCards(debit, &count);
  booking->Settle(outcome,
                  FundRecords::CreditOf(CardChange::Short(mid, fee, Tracer::emCreateReturn, "", "")));
  if (outcome != MoneyOutcome::kApplied) return false;
  player->SyncCardCount();
  return true;
}

// Gives the league fee back to a creator whose room could not be opened, out of his record of
// room cards owed that claims it. A credit not made now (the account refuses it, or Redis the
// record's write) stays claimed there, and the money retry pays it once the stores take it (the
// start-up refund, if the process stops first); he sees his room cards once they are his.
void ReturnLeagueFee(PlayerInterface* player, int fee) {
  const int mid = static_cast<int>(player->GetUID());
  int count = 0;
  const auto returned = [mid] {
    if (PlayerInterface* on_server = ServerCore::Get().GetPlayer(mid)) {
      on_server->SyncCardCount();
    }
  };
  if (SettledChanges::PayClaimed(CardChange::Short(mid, fee, Tracer::emCreateReturn, "", ""),
                                 &count, returned)) {
    return;
  }
  FLOG(ERROR) << "league fee not returned now, still claimed, paid once the stores take it, mid:"
              << mid << ",fee:" << fee;
}

}  // namespace

void GameMgr::OnCreateChangShaRoom(int mid, const proto::CProtoReqCreateCsRoom& msg) {
  if (server_status_ > emSS_Normal) return Reply(mid, -13);
  if (!HasCompleteVersion(mid, msg.has_m_clientversion() ? &msg.m_clientversion() : nullptr)) {
    return;
  }
  const int version = VersionCompare(msg.m_clientversion());
  if (version != 0) {
    REFUSAL_LOG(mid) << "need update err:" << version;
    return Reply(mid, version);
  }
  int err = 0;
  PlayerInterface* player = NewPlayerByMid(mid, err);
  if (player == nullptr) return Reply(mid, err);

  const proto::CProtoCommonOption& comm = msg.m_playtype().m_comm();
  const proto::CProtoDeZhouOption& dezhou = msg.m_playtype().m_dezhou();
  const bool limit_free =
      activities_mgr_ != nullptr && activities_mgr_->IsPlayerLimitFree(player->GetUserType());
  const int room_limit = roommgr_->GetPlayerRoomNumLimit(mid);

  if (comm.create_for_other() && comm.m_paytype() != proto::CProtoCommonOption::emPayType_Creater) {
    return Reply(mid, comm.m_paytype() == proto::CProtoCommonOption::emPayType_AA ? -12 : -219);
  }
  const int league_cost = ConfigMgr::getInstance()->GetLeagueCost();
  const bool league = dezhou.m_league_id() > 0;
  if (league) {
    // Room cards that could not be read are none to judge the fee by: "try again".
    const std::optional<int> cards = player->ReadCardCount();
    if (!cards) return Reply(mid, proto::ERROR_SERVER_ERROR);
    if (*cards < league_cost) return Reply(mid, -85);
  }
  if (player->GetRoomObject() != nullptr) return Reply(player, -10);

  std::string club_name;
  std::string league_name;
  if (comm.m_club_id() > 0) {
    const PlayerInterface::club_info_t* club = player->GetClubInfoByID(comm.m_club_id());
    if (club == nullptr) return Reply(player, -204);
    if (!club->allow_oc && club->position == 0) return Reply(player, -87);
    if (league && club->league_room_perm == 1 && club->league_creater_clubid != comm.m_club_id()) {
      return Reply(player, -250);
    }
    club_name = club->club_name;
    if (league) league_name = club->league_name;
  }
  // A name or an amount longer than its records can store is refused whole, never cut: the
  // creator sees the room as he named it or not at all.
  std::string too_long;
  if (!OptionTextsFit(msg.m_playtype(), &too_long)) {
    REFUSAL_LOG(mid) << "room option too long:" << too_long;
    return Reply(player, proto::ERROR_OPTION_INVALID);
  }
  // The room kind refuses options it cannot play before any room or money is touched.
  if (RoomKinds::CheckOptions(comm.m_gameid(), msg.m_playtype()) != 0) return Reply(player, -82);

  // Charged before a room is taken, so that no room opens on a fee that was not paid.
  TableFundBooking fee_claim(0, mid, ParkedFunds::kRoomCardsOwed);
  if (league && !TakeLeagueFee(player, league_cost, &fee_claim)) {
    return Reply(player, MoneyAnswers::Refused(MoneyAccount::Gold(mid), -85));
  }
  RoomInterface* room = nullptr;
  int alloc = roommgr_->AllocEmptyRoom(mid, comm.m_gameid(), room, room_limit);
  if (alloc == 0 && room == nullptr) alloc = -7;
  if (alloc != 0) {
    if (league) ReturnLeagueFee(player, league_cost);
    proto::CProtoRspCreateCsRoom rsp;
    rsp.set_m_errorcode(alloc);
    rsp.mutable_m_playtype()->mutable_m_comm()->set_m_playerroommax(room_limit);
    player->SendProto(proto::RspCreateCsRoom, &rsp);
    return;
  }

  room->RoomClean();
  proto::CProtoPlayType& options = room->GetPlayType();
  options = msg.m_playtype();
  options.mutable_m_dezhou();  // every room keeps a poker part, empty or not
  options.mutable_m_comm()->set_m_playerroommax(room_limit);
  room->SetClubID(comm.m_club_id());
  room->SetClubName(club_name);
  room->SetLeagueID(dezhou.m_league_id());
  room->SetLeagueName(league_name);
  room->SetCreaterName(player->GetLoginData().nickname(), player->GetLoginData().img_url());
  room->CreateRoom(msg.m_robotnum(), mid, limit_free);
  // The room gives back exactly this fee if its session ends having barely played, out of his
  // record, which goes on claiming it until then; a room that gives nothing back keeps it.
  if (league) {
    auto* game_room = dynamic_cast<GameRoom*>(room);
    if (game_room != nullptr) {
      game_room->SetLeagueFee(league_cost);
    } else {
      fee_claim.PutBack();
    }
  }
  std::vector<int> cards1(msg.m_cardvalue().begin(), msg.m_cardvalue().end());
  std::vector<int> cards2(msg.m_cardvalue2().begin(), msg.m_cardvalue2().end());
  std::vector<int> cards3(msg.m_cardvalue3().begin(), msg.m_cardvalue3().end());
  std::vector<int> cards4(msg.m_cardvalue4().begin(), msg.m_cardvalue4().end());
  std::vector<int> gen(msg.m_cardgen().begin(), msg.m_cardgen().end());
  std::vector<int> ming(msg.m_cardming().begin(), msg.m_cardming().end());
  room->SetDebugCards(cards1, cards2, cards3, cards4, gen, ming);
  room->SetCreaterPayer(mid, 0);

  proto::CProtoRspCreateCsRoom rsp;
  rsp.set_m_errorcode(0);
  rsp.set_room_id(static_cast<int32_t>(room->GetDeskID()));
  *rsp.mutable_m_playtype() = room->GetPlayType();
  rsp.set_room_state(room->GetRoomState() == RoomInterface::emRoomState_Playing ? 1 : 0);
  player->SendProto(proto::RspCreateCsRoom, &rsp);

  if (!comm.create_for_other()) {
    NotifyGateway_ClientBridgeGameServer(proto::NotifyEnterGameServer, mid);
    room->Enter(player);
  }
  for (int event : CreationEvents(comm.m_club_id() > 0, dezhou)) {
    proto::CProtoNotifyActionEvent notice;
    notice.set_mid(room->GetCreaterUID());
    notice.set_event_id(event);
    notice.set_event_type(2);
    notice.set_op_type(1);
    notice.set_room_id(static_cast<int32_t>(room->GetDeskID()));
    Tracer::getInstance()->SendMsgToLogger(proto::NotifyActionEvent, &notice);
  }
}
