// The players' requests on the stored hands and on their account: a finished hand's text
// history (never showing another player's hidden cards), the collection of hands, hiding one's
// records for a day, and gifts to seated players.

#include "Common/func_log.h"
#include "Common/Tracer.h"
#include "dezhou/DeZhouRoom.h"
#include "dezhou/PlayLogRecords.h"
#include "src/ConfigMgr.h"

namespace {

constexpr int kHideSeconds = 86400;
constexpr int kHideReason = 7;
constexpr int kGiftCost = 50;
constexpr int kGiftReason = 52;

using Step = proto_dezhou::CProtoStepsInfoDZ;

// Drops the hole cards of `row` unless its owner is `viewer` or they were shown (every card
// shown, or the hand went to a showdown and the row is a live seat's).
void MaskRow(int viewer_seat, bool showdown, proto_dezhou::CProtoAccountGuide* row) {
  if (row->seatno() == viewer_seat || (showdown && !row->give_up())) return;
  auto* cards = row->mutable_m_holdcard();
  for (int i = cards->size() - 1; i >= 0; --i) {
    if (!cards->Get(i).m_show()) cards->DeleteSubrange(i, 1);
  }
}

}  // namespace

void DeZhouRoom::MaskTextHistory(PlayerInterface* viewer,
                                 proto_dezhou::CProtoRspTextGuide* history) {
  const int mid = static_cast<int>(viewer->GetUID());
  int viewer_seat = -1;
  for (Step& step : *history->mutable_m_oper()) {
    if (step.m_opttype() == Step::emPushCard && step.m_mid() == mid) viewer_seat = step.m_seatidx();
  }
  for (Step& step : *history->mutable_m_oper()) {
    if (step.m_opttype() == Step::emPushCard && step.m_mid() != mid) step.clear_cards();
    if (step.m_opttype() != Step::emText) continue;
    proto_dezhou::CProtoAccountGuideCal* account = step.mutable_m_text();
    int live_rows = 0;
    for (const auto& row : account->m_text()) live_rows += row.give_up() ? 0 : 1;
    for (auto& row : *account->mutable_m_text()) MaskRow(viewer_seat, live_rows > 1, &row);
  }
}

void DeZhouRoom::OnReqTextGuide(PlayerInterface* player, proto_dezhou::CProtoReqTextGuide* msg) {
  if (room_state_ != emRoomState_Playing) {
    FLOG(ERROR) << "room_state_ = RoomInterface::emRoomState_Playing || game_state_ = "
                   "RoomInterface::Playing";
    return;
  }
  if (player == nullptr || msg == nullptr) {
    FLOG(ERROR) << "player is NULL!";
    return;
  }
  const int count = msg->game_count();
  if (count > game_count_ || (count == game_count_ && game_state_ == Playing)) {
    FLOG(ERROR) << "count >= game_count_! count:" << count << ",game_count_:" << game_count_;
    return;
  }
  int video_id = 0;
  int log_time = 0;
  const std::string db = PlayLogDb();
  const std::string stored = player->get_text_data(GetDeskID(), count, db, &video_id, &log_time);
  proto_dezhou::CProtoRspTextGuide history;
  if (!history.ParsePartialFromString(stored)) FLOG(ERROR) << "parse is error !";
  MaskTextHistory(player, &history);
  history.set_game_count(count);
  history.set_videoid(video_id);
  history.set_collection(player->is_collection_text(video_id, db));
  history.set_m_time(log_time);
  history.set_is_creater(player->GetUID() == creater_mid_);
  if (video_id > 0) served_videos_.insert(video_id);
  player->SendProto(proto_dezhou::RspTextGuide, &history);
}

void DeZhouRoom::OnReqCollectionDZ(PlayerInterface* player,
                                   proto_dezhou::CProtoReqCollectionDZ* msg) {
  if (player == nullptr || msg == nullptr) return;
  const int video_id = msg->m_videoid();
  // Only a hand of this table that the player was shown can be collected.
  if (served_videos_.count(video_id) == 0) {
    FLOG(ERROR) << "not a hand of this desk, videoid:" << video_id << ",mid:" << player->GetUID();
    return;
  }
  const std::string db = PlayLogDb();
  const bool collected = player->is_collection_text(video_id, db);
  proto_dezhou::CProtoRspCollectionDZ rsp;
  rsp.set_m_type(msg->m_type());
  rsp.set_m_videoid(video_id);
  rsp.set_err(0);
  rsp.set_collection(false);
  if (msg->m_type() == 1) {
    if (collected) {
      FLOG(ERROR) << "this game is collection !";
      return;
    }
    rsp.set_err(player->insert_collection(video_id, db));
    rsp.set_collection(true);
  } else if (msg->m_type() == 2) {
    if (!collected) {
      FLOG(ERROR) << "this game not collection !";
      return;
    }
    rsp.set_err(player->delete_collection(video_id, db));
  }
  player->SendProto(proto_dezhou::RspCollectionDZ, &rsp);
}

void DeZhouRoom::OnReqGetHideCost(PlayerInterface* player, proto_dezhou::CProtoReqGetHideCost*) {
  if (player == nullptr) return;
  proto_dezhou::CProtoRspGetHideCost rsp;
  rsp.set_m_cost(player->get_hide_time() >= kHideSeconds ? 2000 : 0);
  player->SendProto(proto_dezhou::RspGetHideCost, &rsp);
}

void DeZhouRoom::OnReqHideRecord(PlayerInterface* player, proto_dezhou::CProtoReqHideRecord* msg) {
  if (player == nullptr || msg == nullptr) {
    FLOG(ERROR) << "player == nullptr ";
    return;
  }
  proto_dezhou::CProtoRspHideRecord rsp;
  if (msg->type() == 0) {
    if (player->get_hide() == 0) {
      FLOG(ERROR) << "player->get_hide() == false";
      return;
    }
    player->set_hide(false);
    rsp.set_err(0);
    rsp.set_type(msg->type());
    player->SendProto(proto_dezhou::RspHideRecord, &rsp);
    return;
  }
  if (player->get_hide() != 0) {
    FLOG(ERROR) << "player->get_hide() == true";
    return;
  }
  const int since = player->get_hide_time();
  if (since < kHideSeconds) {  // the day bought last is not over: free
    player->set_hide(true);
    rsp.set_err(0);
    rsp.set_hide_time(kHideSeconds - since);
    rsp.set_type(msg->type());
    player->SendProto(proto_dezhou::RspHideRecord, &rsp);
    return;
  }
  const int price = ConfigMgr::getInstance()->GetHideCost();
  if (player->GetCardCount() < price ||
      !player->ChangeCardCount(-price, kHideReason, std::to_string(GetID()),
                               std::to_string(GetClubID()))) {
    rsp.set_err(proto::ERROR_GOLD_LACK);
    player->SendProto(proto_dezhou::RspHideRecord, &rsp);
    return;
  }
  player->update_hide_time();
  player->set_hide(true);
  rsp.set_err(0);
  rsp.set_hide_time(kHideSeconds);
  rsp.set_type(msg->type());
  player->SendProto(proto_dezhou::RspHideRecord, &rsp);
}

void DeZhouRoom::OnReqGiftGiving(PlayerInterface* pUser, proto_dezhou::CProtoReqGiftGiving* msg) {
  if (pUser == nullptr || msg == nullptr) return;
  if (pUser->GetSeat() == Table::INVALID_SEAT) {
    FLOG(ERROR) << "pUser->GetSeat() == Table::INVALID_SEAT";
    return;
  }
  if (GetSeat(pUser->GetSeat()) == nullptr) {
    FLOG(ERROR) << "seat == nullptr";
    return;
  }
  proto_dezhou::CProtoRspGiftGiving rsp;
  rsp.set_gift_id(msg->gift_id());
  rsp.set_sender(static_cast<int>(pUser->GetUID()));
  rsp.set_recver(msg->player_id());
  bool seated = false;
  for (auto it = table()->begin(); it != table()->end(); ++it) {
    PlayerInterface* player = it->data_ ? it->data_->player_ : nullptr;
    if (player != nullptr && static_cast<int>(player->GetUID()) == msg->player_id()) seated = true;
  }
  if (!seated) {
    rsp.set_err(2);
    pUser->SendProto(proto_dezhou::RspGiftGiving, &rsp);
    return;
  }
  if (pUser->GetCardCount() < kGiftCost ||
      !pUser->ChangeCardCount(-kGiftCost, kGiftReason, std::to_string(GetID()),
                              std::to_string(GetClubID()))) {
    rsp.set_err(1);
    pUser->SendProto(proto_dezhou::RspGiftGiving, &rsp);
    return;
  }
  for (auto it = table()->begin(); it != table()->end(); ++it) {
    if (it->data_ && it->data_->player_ != nullptr) {
      it->data_->player_->SendProto(proto_dezhou::RspGiftGiving, &rsp);
    }
  }
  LogGift(static_cast<int>(pUser->GetUID()), msg->player_id(), msg->gift_id());
}

void DeZhouRoom::LogGift(int sender, int receiver, int item) {
  const std::string sql = GiftStatement(PlayLogDb(), sender, receiver, item);
  if (!sql.empty()) Tracer::getInstance()->WriteLog(sql);
}
