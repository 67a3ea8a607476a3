/*
 * Acts for several players on one gateway and writes their traffic as a readable log. Requests go
 * out through Send; Ask and AwaitCommand then poll inside the gateway's WaitFor, and each poll
 * prints the player's new packets. PrintNew does this work, with a mark per player of how far the
 * log has got and a table of decoders by command. Packets that came before the client was built
 * are ignored, so a gateway can serve one client after another.
 */
#include "tools/scripted_client.h"

#include <vector>

#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "tools/stand_in_gateway.h"

namespace standin {

bool WaitForServer(StandInGateway& gateway, std::ostream& out, proto::CProtoReqServerRegist* regist,
                   std::chrono::seconds limit) {
  out << "waiting for a game server to register..." << std::endl;
  if (!gateway.WaitFor([&] { return !gateway.Registrations().empty(); }, limit)) {
    out << "no game server registered" << std::endl;
    return false;
  }
  proto::CProtoReqServerRegist registration;
  // With several servers registered, the first one is reported.
  const Delivery first = gateway.Registrations().front();
  first.As(&registration);
  out << "registered: server " << first.head.src().id() << " {"
      << registration.ShortDebugString() << "}" << std::endl;
  if (regist != nullptr) *regist = registration;
  return true;
}

void FillClientVersion(proto::CProtoClientVersion* ver) {
  ver->set_update_ver("");
  ver->set_app_ver("");
  ver->set_platform("");
}

// The general commands are tried before the hold'em ones, so a number valid in both gets the
// general name; one valid in neither is printed as digits.
std::string CommandName(int cmd) {
  if (proto::cmd_IsValid(cmd)) return proto::cmd_Name(static_cast<proto::cmd>(cmd));
  if (proto_dezhou::cmd_IsValid(cmd)) {
    return proto_dezhou::cmd_Name(static_cast<proto_dezhou::cmd>(cmd));
  }
  return std::to_string(cmd);
}

// The number of packets received so far becomes the start of this client's view: with 40 on the
// gateway, it begins at index 40.
ScriptedClient::ScriptedClient(StandInGateway& gateway, std::ostream& out)
    : gateway_(gateway), out_(out), first_(gateway.Received().size()) {
  AddDecoder<proto::CProtoRspCreateCsRoom>(proto::RspCreateCsRoom);
  AddDecoder<proto::CProtoRspJoinRoom>(proto::RspJoinRoom);
  AddDecoder<proto::CProtoRspQuitRoom>(proto::RspQuitRoom);
  AddDecoder<proto::CProtoRspQueryRoomInfo>(proto::RspQueryRoomInfo);
  AddDecoder<proto::CProtoNotifyNotice>(proto::NotifyNotice);
  AddDecoder<proto::CProtoNotifyErrorCode>(proto::NotifyErrorCode);
  AddDecoder<proto::CProtoRspReconnectRoomInfo>(proto::RspReconnectRoomInfo);
  AddDecoder<proto::CProtoNotifyEnterRoom>(proto::NotifyEnterRoom);
  AddDecoder<proto::CProtoNotifyAddPlayer>(proto::NotifyAddPlayer);
  AddDecoder<proto::CProtoNotifyRemovePlayer>(proto::NotifyRemovePlayer);
  AddDecoder<proto::CProtoNotifyOtherPlayerToMe>(proto::NotifyOtherPlayerToMe);
  AddDecoder<proto::CProtoNotifyRoundState>(proto::NotifyRoundState);
  AddDecoder<proto::CProtoRspApplyScoreBoard>(proto::RspApplyScoreBoard);
  AddDecoder<proto::CProtoNotifyApplyScoreBoard>(proto::NotifyApplyScoreBoard);
  AddDecoder<proto::CProtoNotifyAckScoreBoard>(proto::NotifyAckScoreBoard);
  AddDecoder<proto::CProtoRspPlayerSitDown>(proto::RspPlayerSitDown);
  AddDecoder<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown);
  AddDecoder<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp);
  AddDecoder<proto::CProtoRspReady>(proto::RspReady);
  AddDecoder<proto::CProtoNotifyStartNewGame>(proto::NotifyStartNewGame);
  AddDecoder<proto::CProtoNotifyClubFund>(proto::NotifyClubFund);
  AddDecoder<proto::CProtoNotifyRoomPlayerCount>(proto::NotifyRoomPlayerCount);
}

void ScriptedClient::LogIn(int mid) {
  proto::CProtoRspLogin login;  // the gateway reports a log-in with the player's id
  login.set_m_errorcode(0);
  login.set_m_seed(0);
  login.set_m_id(mid);
  login.set_remain_game(false);
  out_ << "-> gateway: player " << mid << " logged in" << std::endl;
  gateway_.SendAs(100, mid, proto::RspLogin, &login);
  // The condition never holds, so this is a plain pause of 500 ms that lets the packets following
  // a log-in arrive before they are printed.
  gateway_.WaitFor([] { return false; }, std::chrono::milliseconds(500));
  Print(mid);
}

void ScriptedClient::PrintRequest(int mid, int cmd, const google::protobuf::Message& request) {
  out_ << "-> player " << mid << " " << CommandName(cmd) << " {" << request.ShortDebugString()
       << "}" << std::endl;
}

void ScriptedClient::Send(int mid, int cmd, const google::protobuf::Message& request) {
  Print(mid);  // what arrived before belongs before the request
  PrintRequest(mid, cmd, request);
  gateway_.SendClientRequest(mid, cmd, &request);
}

// Null has several causes: no answer came, it did not parse, or its command has no decoder. Only
// the first also prints "(no answer)".
std::unique_ptr<google::protobuf::Message> ScriptedClient::Ask(
    int mid, int cmd, const google::protobuf::Message& request, int reply_cmd,
    std::chrono::milliseconds limit) {
  // Send prints what is pending and so moves the player's mark; a packet of the reply command
  // printed there cannot pass for this answer.
  Send(mid, cmd, request);
  std::unique_ptr<google::protobuf::Message> reply;
  bool seen = false;
  gateway_.WaitFor([&] {
    // PrintNew reports a reply only in the call that prints it, so the flag keeps it for later
    // polls.
    seen = PrintNew(mid, reply_cmd, &reply) || seen;
    return reply_cmd != 0 && seen;
  }, reply_cmd == 0 ? std::chrono::milliseconds(500) : limit);
  if (reply_cmd != 0 && !seen) out_ << "   (no answer)" << std::endl;
  return reply;
}

// The count is a total since the client was built, not a number of new packets: a count of 2 is
// met at once if two have already come.
bool ScriptedClient::AwaitCommand(int mid, int cmd, size_t count, std::chrono::milliseconds limit) {
  const bool arrived = gateway_.WaitFor([&] {
    Print(mid);
    size_t n = 0;
    for (const Delivery& d : Packets(mid)) n += d.cmd == cmd ? 1 : 0;
    return n >= count;
  }, limit);
  if (!arrived) out_ << "   (" << CommandName(cmd) << " did not come)" << std::endl;
  return arrived;
}

void ScriptedClient::Print(int mid) { PrintNew(mid, 0, nullptr); }

// Copies the player's packets in arrival order. Later calls can only add to the end, which is what
// lets PrintNew keep a plain index.
std::vector<Delivery> ScriptedClient::Packets(int mid) const {
  const std::vector<Delivery> received = gateway_.Received();
  std::vector<Delivery> packets;
  for (size_t i = first_; i < received.size(); ++i) {
    if (received[i].IsForPlayer(mid)) packets.push_back(received[i]);
  }
  return packets;
}

bool ScriptedClient::PrintNew(int mid, int reply_cmd,
                              std::unique_ptr<google::protobuf::Message>* reply) {
  bool replied = false;
  const std::vector<Delivery> packets = Packets(mid);
  // A reference into the map, so the loop's increments are remembered; a player seen for the first
  // time starts at 0.
  size_t& printed = printed_[mid];
  for (; printed < packets.size(); ++printed) {
    const Delivery& packet = packets[printed];
    const auto decoder = decoders_.find(packet.cmd);
    std::unique_ptr<google::protobuf::Message> message =
        decoder == decoders_.end() ? nullptr : decoder->second();
    out_ << "<- player " << mid << " " << CommandName(packet.cmd);
    if (message != nullptr && message->ParsePartialFromString(packet.message)) {
      out_ << " {" << message->ShortDebugString() << "}";
    } else {
      out_ << " (" << packet.message.size() << " bytes)";
      // Dropped so that a half-parsed message is not handed out as the reply.
      message.reset();
    }
    out_ << std::endl;
    // The first match is the reply, and later ones are just printed. It counts as answered even
    // when the message is null.
    if (reply_cmd != 0 && packet.cmd == reply_cmd && !replied) {
      replied = true;
      if (reply != nullptr) *reply = std::move(message);
    }
  }
  return replied;
}

}  // namespace standin
