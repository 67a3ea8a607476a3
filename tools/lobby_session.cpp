/*
 * Plays a short lobby script through a ScriptedClient: a log-in, a room query, a creation, a
 * second query and a join. The server's registration supplies the game type for the new room, and
 * the creation's answer supplies the number that the later requests carry.
 */
#include "tools/lobby_session.h"

#include "Common/game_client.pb.h"
#include "tools/scripted_client.h"
#include "tools/stand_in_gateway.h"

namespace standin {

namespace {

void Version(proto::CProtoClientVersion* ver) {
  ver->set_update_ver("");
  ver->set_app_ver("");
  ver->set_platform("");
}

}  // namespace

bool PlayLobbySession(StandInGateway& gateway, int creator, int guest, std::ostream& out) {
  proto::CProtoReqServerRegist regist;
  if (!WaitForServer(gateway, out, &regist)) return false;
  ScriptedClient client(gateway, out);
  client.LogIn(creator);

  proto::CProtoReqQueryRoomInfo query;
  query.set_m_room_id(100000);
  // Only the arrival of a parsed answer counts here, not what it says about the room.
  const bool queried =
      client.Ask(creator, proto::ReqQueryRoomInfo, query, proto::RspQueryRoomInfo) != nullptr;

  proto::CProtoReqCreateCsRoom create;
  proto::CProtoCommonOption* comm = create.mutable_m_playtype()->mutable_m_comm();
  comm->set_create_for_other(false);
  comm->set_m_roundcount(10);
  comm->set_m_aa(false);
  comm->set_m_basescore("1");
  comm->set_m_playercount(6);
  comm->set_m_gameid(regist.game_type());
  Version(create.mutable_m_clientversion());
  const auto room = client.AskFor<proto::CProtoRspCreateCsRoom>(
      creator, proto::ReqCreateCsRoom, create, proto::RspCreateCsRoom);
  // The steps below need the new room's number, so the session ends here without it.
  if (room == nullptr || room->m_errorcode() != 0) return false;

  query.set_m_room_id(room->room_id());
  client.Ask(creator, proto::ReqQueryRoomInfo, query, proto::RspQueryRoomInfo);

  proto::CProtoReqJoinRoom join;
  join.set_desk_id(room->room_id());
  Version(join.mutable_m_clientversion());
  // Reply command 0 makes Ask print what reaches the guest for 500 ms.
  client.Ask(guest, proto::ReqJoinRoom, join, 0);
  return queried;
}

}  // namespace standin
