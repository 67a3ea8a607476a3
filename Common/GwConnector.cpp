/*
 * Keeps one link to each known gateway and sends this server's packets over them. The gateway list
 * comes from a Redis set; a message on a Redis channel leads, through the event loop and a short
 * timer, to a fresh read and to links for the new addresses. Outgoing messages are wrapped with a
 * routing head and go either to all gateways or to the first that accepts. When sink_ is set, it
 * receives the packets instead of the gateways.
 */
#include "Common/GwConnector.h"

#include <google/protobuf/message.h>

#include <chrono>
#include <functional>

#include "Common/Tracer.h"
#include "Common/envelope.h"
#include "Common/func_log.h"

namespace {

constexpr long kReconnectSeconds = 1;
constexpr int kSocketBufferBytes = 262144;
// A short pause between an announcement and the read of the set; announcements that arrive within
// it share one read.
constexpr long kReReadDelayMicroseconds = 100;

}  // namespace

GwConnector::~GwConnector() { Stop(); }

void GwConnector::Init(boost::asio::io_service& ios, vantor2::MessageEventObserver message_cb,
                       int32_t server_id, int32_t server_type, const redis_cfg& cfg) {
  ios_ = &ios;
  message_cb_ = std::move(message_cb);
  server_id_ = server_id;
  server_type_ = server_type;
  redis_cfg_ = cfg;
  // Created before the subscription starts, because an announcement arms this timer.
  timer_ = std::make_unique<boost::asio::steady_timer>(ios);
  // The log records go out through one gateway, while this connector lives.
  std::weak_ptr<char> alive = alive_;
  // The callback may outlive this object, so it holds only a weak reference and reports false once
  // the connector is gone.
  Tracer::getInstance()->SetSender([this, alive](vantor2::Stream& packet) {
    return alive.lock() && OfferToOneGateway(packet);
  });
  // The order matters: this call also initialises the Redis client that ReadGatewayCfg uses, and
  // ConnectAll works from the list that was read. Subscribing before the first read also means
  // that a gateway announced in between is not missed.
  InitRedisSubscriber();
  ReadGatewayCfg();
  ConnectAll();
}

// Ends the subscription only; the gateway links and a pending timer are left as they are.
void GwConnector::Stop() { subscriber_.Disconnect(); }

void GwConnector::InitRedisSubscriber() {
  redis::ConnectOptions options;
  options.password = redis_cfg_.password_;
  options.connect_timeout = std::chrono::milliseconds(redis_cfg_.reply_timeout_ms_);
  options.reply_timeout = options.connect_timeout;
  // Unlike a one-off connection, the subscription is renewed after every loss of Redis, so a
  // gateway announced after an outage is still heard.
  options.reconnect_interval = std::chrono::milliseconds(redis_cfg_.reconnect_interval_ms_);
  options.on_state = [](const std::string& host, int port, redis::ConnectState state) {
    if (state == redis::ConnectState::kDropped) {
      FLOG_AS(ERROR, "operator()") << "subscriber_ disconnected from " << host << ":" << port;
    }
  };
  options.on_auth = [](const redis::Reply& reply) {
    if (reply.IsError()) {
      FLOG_AS(ERROR, "operator()") << "Authentication failed: " << reply.AsString();
    } else {
      FLOG_AS(INFO, "operator()") << "successful authentication";
    }
  };
  subscriber_.Subscribe(kGatewayChannel,
                        [this](const std::string& channel, const std::string& message) {
                          OnChannelMessage(channel, message);
                        });
  std::string error;
  // A failure is logged and Init goes on, so the server starts even when Redis cannot be reached
  // at that moment.
  if (!subscriber_.Connect(redis_cfg_.host_, redis_cfg_.port_, options, &error)) {
    FLOG(ERROR) << "subscriber_.connect failed,exception:" << error;
  }
  subscriber_.Commit();
  CRedisWrapper::getInstance()->Init(redis_cfg_);
}

void GwConnector::OnChannelMessage(const std::string& channel, const std::string& message) {
  FLOG_AS(INFO, "operator()") << "MESSAGE " << channel << ": " << message;
  if (message != kNewGatewayAnnouncement) return;
  // The timer belongs to the event loop: arm it there.
  std::weak_ptr<char> alive = alive_;
  ios_->post([this, alive] {
    if (alive.lock()) EnableAlarm(kReReadDelayMicroseconds);
  });
}

void GwConnector::EnableAlarm(long microseconds) {
  // Setting a new expiry cancels a wait still pending. The cancelled wait completes with an error,
  // which OnAlarm ignores, so only the last one leads to a read.
  timer_->expires_after(std::chrono::microseconds(microseconds));
  std::weak_ptr<char> alive = alive_;
  timer_->async_wait([this, alive](const boost::system::error_code& error) {
    if (alive.lock()) OnAlarm(error);
  });
}

int GwConnector::OnAlarm(const boost::system::error_code& error) {
  if (error) return -1;
  ReadGatewayCfg();
  ConnectAll();
  return 0;
}

void GwConnector::ReadGatewayCfg() {
  const redis::Reply reply =
      CRedisWrapper::getInstance()->GetRedisClient()->Call({"SMEMBERS", kGatewaySetKey});
  FLOG(INFO) << "get " << kGatewaySetKey << ": " << reply.ToString();
  // An error reply must not look like an empty set, so the old list stays. A set that really is
  // empty arrives as an array and does empty the list.
  if (!reply.IsArray()) {
    FLOG(ERROR) << "gateway list not read, keeping the previous one, reply:" << reply.ToString();
    return;
  }
  std::vector<std::string> members;
  reply.AppendStrings(&members);
  gateway_cfg_ = ParseGatewayList(members);
}

// Only adds links. A gateway that has left the list keeps its link, and one already in connectors_
// is skipped even while disconnected. As connectors_ grows during the loop, an address listed
// twice also gets a single link.
void GwConnector::ConnectAll() {
  for (const IpItem& gateway : gateway_cfg_) {
    bool linked = false;
    for (const Item_t& item : connectors_) {
      linked = linked || (item.host == gateway.host && item.port == gateway.port);
    }
    if (linked) continue;

    auto link = std::make_shared<vantor2::TcpHanlderWrapper>(*ios_, vantor2::BIN_FORMAT_PARSER);
    link->set_reconnect_time(kReconnectSeconds);
    // The handlers are registered before Connect, so the outcome of the first attempt already
    // reaches them.
    link->RegisterCloseHandler(
        [this](vantor2::TcpHandler* connection, int error) { OnClose(connection, error); });
    link->RegisterConnectHandler(
        [this](vantor2::TcpHandler* connection, int error) { OnConnect(connection, error); });
    link->RegisterMessageHandler(message_cb_);
    // The cast loses nothing, since ParseGatewayEntry admits ports up to 65535 only.
    link->Connect(gateway.host, static_cast<unsigned short>(gateway.port));
    connectors_.push_back(Item_t{gateway.host, gateway.port, std::move(link)});
  }
}

int GwConnector::OnConnect(vantor2::TcpHandler* link, int /*error*/) {
  // A failed attempt is not connected and refuses the registration below; the link retries.
  FLOG(INFO) << link->GetRomoteAddress() << ":" << link->GetRomotePort();
  // A refused buffer size is logged but does not prevent the registration.
  if (int err = link->SetReceiveBufferSize(kSocketBufferBytes, false)) {
    FLOG(ERROR) << "SET RECV BUFFER FAILED, err:=" << err;
  }
  if (int err = link->SetSendBufferSize(kSocketBufferBytes, false)) {
    FLOG(ERROR) << "SET SEND BUFFER FAILED, err:=" << err;
  }
  vantor2::Stream packet;
  // Registering here and not once in Init means that a link which connects again also registers
  // again. proto_regist_ goes out as it stands at that moment, so it has to be filled before the
  // links come up.
  if (PackFromThisServer(proto::ReqServerRegist, envelope::GatewayHead(server_id_), &proto_regist_,
                         &packet)) {
    link->Send(packet.GetNativeStream());
  }
  return 0;
}

int GwConnector::OnClose(vantor2::TcpHandler* link, int /*error*/) {
  // Looks up the entry just to log its address. The entry stays in connectors_, which keeps
  // ConnectAll from opening a second link to the same gateway.
  for (const Item_t& item : connectors_) {
    if (item.handler_->GetTcpHandler() == link) {
      FLOG(ERROR) << item.host << ":" << item.port;
      break;
    }
  }
  return 0;
}

// Takes the head by value, so stamping the source type changes only this copy. The command is
// narrowed to 16 bits and has to fit them.
bool GwConnector::PackFromThisServer(int cmd, common::head head,
                                     const google::protobuf::Message* msg,
                                     vantor2::Stream* packet) const {
  head.mutable_src()->set_type(server_type_);
  return envelope::Pack(static_cast<int16_t>(cmd), head, msg, packet);
}

int GwConnector::SendToClient(int mid, int cmd, const google::protobuf::Message* msg) {
  vantor2::Stream packet;
  if (!PackFromThisServer(cmd, envelope::PlayerHead(server_id_, mid), msg, &packet)) return -1;
  // Sent over every link, with the player named in the head. The 0 returned below means the
  // message was packed, not that it was delivered.
  SendToAllGateway(packet);
  return 0;
}

int GwConnector::BroadMsg(int cmd, const google::protobuf::Message* msg) {
  vantor2::Stream packet;
  if (!PackFromThisServer(cmd, envelope::AllPlayersHead(server_id_), msg, &packet)) return -1;
  SendToAllGateway(packet);
  return 0;
}

int GwConnector::BroadToServerByType(int type, int cmd, const google::protobuf::Message* msg) {
  vantor2::Stream packet;
  // Packed directly, without the source type that PackFromThisServer adds; the head names the type
  // of server addressed.
  if (!envelope::Pack(static_cast<int16_t>(cmd), envelope::ServerTypeHead(type), msg, &packet)) {
    return -1;
  }
  return SendToOneGateway(packet);
}

void GwConnector::SendToAllGateway(const vantor2::Stream& packet) {
  if (sink_) {
    sink_(packet);
    return;
  }
  for (const Item_t& item : connectors_) item.handler_->SendTo(packet.GetNativeStream());
}

// Tries the links in the order they were added and stops at the first whose SendTo returns 0, so
// later ones serve only when earlier ones refuse. It reports failure through its result alone;
// SendToOneGateway adds the log line.
bool GwConnector::OfferToOneGateway(const vantor2::Stream& packet) {
  if (sink_) return sink_(packet);
  for (const Item_t& item : connectors_) {
    if (item.handler_->SendTo(packet.GetNativeStream()) == 0) return true;
  }
  return false;
}

size_t GwConnector::UnsentPackets() const {
  size_t unsent = 0;
  for (const Item_t& item : connectors_) {
    // A link may have no handler at the moment; it then counts as having nothing unsent.
    if (const vantor2::TcpHandler* link = item.handler_->GetTcpHandler()) {
      unsent += link->unsent_packets();
    }
  }
  return unsent;
}

int GwConnector::SendToOneGateway(const vantor2::Stream& packet) {
  if (OfferToOneGateway(packet)) return 0;
  // A refusal by sink_ is returned without the error line, which speaks of gateways.
  if (sink_) return -1;
  FLOG(ERROR) << "no gateway took the packet, cmd:=" << packet.GetCmd()
              << " gateways:=" << connectors_.size();
  return -1;
}
