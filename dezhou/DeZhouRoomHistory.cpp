// A finished hand's text history (never showing another player's hidden cards), the price of
// hiding one's records, and the gift row; collecting hands, hiding and gifts are GameRoom's.

#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "src/PlayLogRecords.h"
#include "src/RefusalLine.h"

namespace {

using Step = proto_dezhou::CProtoStepsInfoDZ;

// Drops the hole cards of `row` unless its owner is `viewer` or they were shown (every card
// shown, or the hand went to a showdown and the row is a live seat's).
void MaskRow(int viewer_seat, bool showdown, proto_dezhou::CProtoAccountGuide* row) {
  // A showdown alone does not reveal a folded row: its cards stay only if the row is the viewer's
  // own or each card was shown.
  if (row->seatno() == viewer_seat || (showdown && !row->give_up())) return;
  auto* cards = row->mutable_m_holdcard();
  // Walks from the last card down, because deleting one shifts those after it; going upward would
  // skip the card that moves into the freed place.
  for (int i = cards->size() - 1; i >= 0; --i) {
    if (!cards->Get(i).m_show()) cards->DeleteSubrange(i, 1);
  }
}

}  // namespace

void DeZhouRoom::MaskTextHistory(PlayerInterface* viewer,
                                 proto_dezhou::CProtoRspTextGuide* history) {
  const int mid = static_cast<int>(viewer->GetUID());
  int viewer_seat = -1;
  // The viewer's seat is taken from the hand's own deal steps, since he may sit elsewhere by now.
  // It stays -1 when he was not dealt in, and then no row is treated as his. The masking needs the
  // answer, hence a separate first pass.
  for (Step& step : *history->mutable_m_oper()) {
    if (step.m_opttype() == Step::emPushCard && step.m_mid() == mid) viewer_seat = step.m_seatidx();
  }
  for (Step& step : *history->mutable_m_oper()) {
    if (step.m_opttype() == Step::emPushCard && step.m_mid() != mid) step.clear_cards();
    if (step.m_opttype() != Step::emText) continue;
    proto_dezhou::CProtoAccountGuideCal* account = step.mutable_m_text();
    // More than one row that did not give up means a showdown. With three rows and one fold the
    // count is 2 and the live hands stay visible; with two folds it is 1, and the winner's unshown
    // cards are removed too.
    int live_rows = 0;
    for (const auto& row : account->m_text()) live_rows += row.give_up() ? 0 : 1;
    for (auto& row : *account->mutable_m_text()) MaskRow(viewer_seat, live_rows > 1, &row);
  }
}

void DeZhouRoom::OnReqTextGuide(PlayerInterface* player, proto_dezhou::CProtoReqTextGuide* msg) {
  if (room_state_ != emRoomState_Playing) {
    REFUSAL_LOG(player) << "room_state_ = RoomInterface::emRoomState_Playing || game_state_ = "
                           "RoomInterface::Playing";
    return;
  }
  if (player == nullptr || msg == nullptr) {
    FLOG(ERROR) << "player is NULL!";
    return;
  }
  const int count = msg->game_count();
  // With game_count_ at 7, a request for 8 is refused, and one for 7 is refused while that hand is
  // still Playing but served once it is over.
  if (count > game_count_ || (count == game_count_ && game_state_ == Playing)) {
    REFUSAL_LOG(player) << "count >= game_count_! count:" << count
                        << ",game_count_:" << game_count_;
    return;
  }
  int video_id = 0;
  int log_time = 0;
  const std::string db = PlayLogDb();
  const std::string stored = player->get_text_data(GetDeskID(), count, db, &video_id, &log_time);
  proto_dezhou::CProtoRspTextGuide history;
  // A parse error is only logged; the reply still goes out with whatever fields could be read.
  if (!history.ParsePartialFromString(stored)) FLOG(ERROR) << "parse is error !";
  // Masks this request's own copy, so the same stored hand can be served to each viewer with
  // different cards hidden.
  MaskTextHistory(player, &history);
  history.set_game_count(count);
  history.set_videoid(video_id);
  history.set_collection(player->is_collection_text(video_id, db));
  history.set_m_time(log_time);
  history.set_is_creater(player->GetUID() == creater_mid_);
  if (video_id > 0) served_videos_.insert(video_id);
  player->SendProto(proto_dezhou::RspTextGuide, &history);
}

void DeZhouRoom::OnReqGetHideCost(PlayerInterface* player, proto_dezhou::CProtoReqGetHideCost*) {
  if (player == nullptr) return;
  proto_dezhou::CProtoRspGetHideCost rsp;
  // The price has two steps: 2000 once the hide time reaches kHideSeconds, nothing below it.
  rsp.set_m_cost(player->get_hide_time() >= kHideSeconds ? 2000 : 0);
  player->SendProto(proto_dezhou::RspGetHideCost, &rsp);
}

void DeZhouRoom::LogGift(int sender, int receiver, int item) {
  const std::string sql = GiftStatement(PlayLogDb(), sender, receiver, item);
  if (!sql.empty()) Tracer::getInstance()->WriteLog(sql);
}
