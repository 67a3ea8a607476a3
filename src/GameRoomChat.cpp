// Chat, reported locations, and the new club room's notice to the club chat.

#include "Common/GwConnector.h"
#include "Common/Tracer.h"
#include "Common/club.pb.h"
#include "Common/func_log.h"
#include "src/ConfigMgr.h"
#include "src/GameRoom.h"
#include "src/Player.h"
#include "src/RefusalLine.h"
#include "src/RoomRequest.h"

namespace {

// The longest texts a chat and a location may carry, so that every answer fits one packet
// (16 KiB, routing head included) whatever the client sent.
constexpr size_t kMaxChatText = 8192;  // message, music address and local path together
constexpr size_t kMaxCoordinate = 64;  // each of longitude and latitude
constexpr int kLastOpAllIn = 5;
constexpr int kHallEndPoint = 3;
constexpr int kChatRoomMessage = 5;

}  // namespace

void GameRoom::OnChat(PlayerInterface* user, google::protobuf::Message* msg) {
  auto* req = RequestAs<proto::CProtoReqChatMsg>(msg, __FUNCTION__);
  if (user == nullptr || req == nullptr) return;

  proto::CProtoRspChatMsg rsp;
  rsp.set_m_id(req->m_id());
  rsp.set_m_msg(req->m_msg());
  rsp.set_m_musicurl(req->m_musicurl());
  rsp.set_m_type(req->m_type());
  rsp.set_m_timelen(req->m_timelen());
  rsp.set_m_localpath(req->m_localpath());
  rsp.set_m_uid(static_cast<int32_t>(user->GetUID()));

  const int cost = req->cost_type() == 0 ? 0 : ConfigMgr::getInstance()->GetChatCost(req->cost_type());
  int err = 0;
  const size_t text = req->m_msg().size() + req->m_musicurl().size() + req->m_localpath().size();
  if (text > kMaxChatText) {
    REFUSAL_LOG(user) << "chat too long, mid:" << user->GetUID() << ",bytes:" << text;
    err = proto::ERROR_MSG_PARSE_FAILED;
    rsp.set_m_msg("");  // the answer must fit a packet too
    rsp.clear_m_musicurl();
    rsp.clear_m_localpath();
  } else {
    for (auto it = table_->begin(); it != table_->end(); ++it) {
      if (it->poker_data_ && it->poker_data_->m_data_dz.last_op == kLastOpAllIn) {
        err = proto::ERROR_ALL_BANNED;
        break;
      }
    }
  }
  // The charge comes first: a chat that could not be paid for is refused.
  if (err == 0 && cost > 0) {
    err = ChargeCards(user, cost, Tracer::emChatCost, proto::ERROR_CARD_LACK);
  }
  rsp.set_err(err);
  rsp.set_cost_type(req->cost_type());
  rsp.set_cost_gold(cost);

  // A refused chat and a muted player's chat go back to the sender alone.
  if (err != 0 || user->getMuted() != 0) {
    user->SendProto(proto::RspChatMsg, &rsp);
    return;
  }
  const int sender = static_cast<int>(user->GetUID());
  std::vector<uint32_t> ids;
  for (const auto& entry : all_players_) ids.push_back(entry.first);
  for (uint32_t id : ids) {
    PlayerInterface* receiver = GetPlayer(id);
    if (receiver == nullptr || Player::CheckPlayerinBlackList(static_cast<int>(id), sender)) {
      continue;
    }
    receiver->SendProto(proto::RspChatMsg, &rsp);
  }
}

void GameRoom::OnLocation(PlayerInterface* user, google::protobuf::Message* msg) {
  auto* req = RequestAs<proto::CProtoReqLocations>(msg, __FUNCTION__);
  if (user == nullptr || req == nullptr) return;
  if (req->longitude().size() > kMaxCoordinate || req->latitude().size() > kMaxCoordinate) {
    REFUSAL_LOG(user) << "location too long, mid:" << user->GetUID();
    return;
  }
  // A watcher has no seat record to keep his position in; he only gets the list.
  if (MaJiangSeatData* mine = GetSeatData(user->GetSeat())) {
    mine->longitude_ = req->longitude();
    mine->latitude_ = req->latitude();
  }
  proto::CProtoRspLocations rsp;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    const MaJiangSeatData* data = it->data_.get();
    if (data == nullptr || data->player_ == nullptr) continue;
    auto* location = rsp.add_locations();
    location->set_seat_id(it->no_);
    location->set_longitude(data->longitude_);
    location->set_latitude(data->latitude_);
  }
  BroadMessage(proto::RspLocations, &rsp, nullptr);
}

void GameRoom::SendAddChatMessage() {
  if (GetClubID() <= 0) return;
  pt_club::CProtoReqAddChatMessage notice;
  notice.set_club_id(GetClubID());
  pt_club::CProtoChatMessage* chat = notice.mutable_info();
  chat->set_type(kChatRoomMessage);
  chat->set_mid(GetCreaterUID());
  proto::CProtoRoomInfo* room = chat->mutable_info();
  *room->mutable_play_type() = GetPlayType();
  room->set_cur_player(1);
  room->set_create_time(static_cast<int32_t>(GetCreateRoomTime()));
  room->set_room_id(GetID());
  GwConnector::getInstance()->BroadToServerByType(kHallEndPoint, pt_club::ReqAddChatMessage,
                                                  &notice);
}
