#include "tools/scripted_session.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "Common/game_client.pb.h"
#include "tools/stand_in_gateway.h"

namespace standin {

namespace {

using std::chrono::seconds;

// The replies the session decodes, by command.
std::unique_ptr<google::protobuf::Message> ReplyOf(int cmd) {
  switch (cmd) {
    case proto::RspCreateCsRoom: return std::make_unique<proto::CProtoRspCreateCsRoom>();
    case proto::RspJoinRoom: return std::make_unique<proto::CProtoRspJoinRoom>();
    case proto::RspQuitRoom: return std::make_unique<proto::CProtoRspQuitRoom>();
    case proto::RspQueryRoomInfo: return std::make_unique<proto::CProtoRspQueryRoomInfo>();
    case proto::NotifyNotice: return std::make_unique<proto::CProtoNotifyNotice>();
    case proto::NotifyErrorCode: return std::make_unique<proto::CProtoNotifyErrorCode>();
    case proto::RspReconnectRoomInfo: return std::make_unique<proto::CProtoRspReconnectRoomInfo>();
    default: return nullptr;
  }
}

std::string CommandName(int cmd) {
  return proto::cmd_IsValid(cmd) ? proto::cmd_Name(static_cast<proto::cmd>(cmd))
                                 : std::to_string(cmd);
}

class Session {
 public:
  Session(StandInGateway& gateway, std::ostream& out) : gateway_(gateway), out_(out) {}

  // Sends the request as the client `mid` (or, for a log-in, as the gateway speaking for him)
  // and prints it with every packet for `mid` until one of `reply_cmd` arrived; that reply,
  // or null after 10 s.
  std::unique_ptr<google::protobuf::Message> Ask(int mid, int cmd,
                                                 const google::protobuf::Message& request,
                                                 int reply_cmd, bool from_gateway = false) {
    out_ << "-> player " << mid << " " << CommandName(cmd) << " {" << request.ShortDebugString()
         << "}" << std::endl;
    const size_t seen = gateway_.ForPlayer(mid).size();
    if (from_gateway) {
      gateway_.SendAs(100, mid, cmd, &request);
    } else {
      gateway_.SendClientRequest(mid, cmd, &request);
    }
    std::unique_ptr<google::protobuf::Message> reply;
    size_t printed = seen;
    gateway_.WaitFor([&] {
      const std::vector<Delivery> packets = gateway_.ForPlayer(mid);
      for (; printed < packets.size(); ++printed) {
        std::unique_ptr<google::protobuf::Message> message = ReplyOf(packets[printed].cmd);
        out_ << "<- player " << mid << " " << CommandName(packets[printed].cmd);
        if (message != nullptr && message->ParsePartialFromString(packets[printed].message)) {
          out_ << " {" << message->ShortDebugString() << "}";
        } else {
          out_ << " (" << packets[printed].message.size() << " bytes)";
        }
        out_ << std::endl;
        if (packets[printed].cmd == reply_cmd && reply == nullptr) reply = std::move(message);
      }
      return reply != nullptr || reply_cmd == 0;
    }, reply_cmd == 0 ? std::chrono::milliseconds(500) : std::chrono::milliseconds(10000));
    if (reply == nullptr && reply_cmd != 0) out_ << "   (no answer)" << std::endl;
    return reply;
  }

 private:
  StandInGateway& gateway_;
  std::ostream& out_;
};

void Version(proto::CProtoClientVersion* ver) {
  ver->set_update_ver("");
  ver->set_app_ver("");
  ver->set_platform("");
}

}  // namespace

bool PlayScriptedSession(StandInGateway& gateway, int first, std::ostream& out) {
  out << "waiting for a game server to register..." << std::endl;
  if (!gateway.WaitFor([&] { return !gateway.Registrations().empty(); }, seconds(60))) {
    out << "no game server registered" << std::endl;
    return false;
  }
  proto::CProtoReqServerRegist regist;
  gateway.Registrations().front().As(&regist);
  out << "registered: server " << gateway.Registrations().front().head.src().id() << " {"
      << regist.ShortDebugString() << "}" << std::endl;
  Session session(gateway, out);

  proto::CProtoRspLogin login;  // the gateway reports a log-in with the player's id
  login.set_m_errorcode(0);
  login.set_m_seed(0);
  login.set_m_id(first);
  login.set_remain_game(false);
  session.Ask(first, proto::RspLogin, login, 0, true);

  proto::CProtoReqQueryRoomInfo query;
  query.set_m_room_id(100000);
  const bool queried = session.Ask(first, proto::ReqQueryRoomInfo, query,
                                   proto::RspQueryRoomInfo) != nullptr;

  proto::CProtoReqCreateCsRoom create;
  proto::CProtoCommonOption* comm = create.mutable_m_playtype()->mutable_m_comm();
  comm->set_create_for_other(false);
  comm->set_m_roundcount(10);
  comm->set_m_aa(false);
  comm->set_m_basescore("1");
  comm->set_m_playercount(6);
  comm->set_m_gameid(regist.game_type());
  Version(create.mutable_m_clientversion());
  auto created = session.Ask(first, proto::ReqCreateCsRoom, create, proto::RspCreateCsRoom);
  const auto* room = dynamic_cast<const proto::CProtoRspCreateCsRoom*>(created.get());
  if (room == nullptr || room->m_errorcode() != 0) return false;

  query.set_m_room_id(room->room_id());
  session.Ask(first, proto::ReqQueryRoomInfo, query, proto::RspQueryRoomInfo);

  proto::CProtoReqJoinRoom join;
  join.set_desk_id(room->room_id());
  Version(join.mutable_m_clientversion());
  session.Ask(first + 1, proto::ReqJoinRoom, join, 0);
  return queried;
}

}  // namespace standin
