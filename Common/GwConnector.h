#pragma once
// The server's one door to the platform: a link to every gateway listed in Redis, the
// registration on every connection of every link, and the sends that reach one player, every
// player, every server of a kind, or the logger service.
//
// Every packet on these links is "QS"-framed and carries a routing head and a message
// (Common/envelope.h). Links are made for gateways found in the Redis set "using_server_list",
// read at Init and again whenever "new_gateway" is published on the channel "gateway"; a link
// once made reconnects every second for the life of the connector and is never removed.
//
// Everything runs on the event-loop thread except the Redis subscription, whose thread only
// posts the re-read to the event loop.

#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/GatewayList.h"
#include "Common/RedisSubscriber.h"
#include "Common/RedisWrapper.h"
#include "Common/common.pb.h"
#include "Common/game_client.pb.h"
#include "vantor2/singleton.h"
#include "vantor2/stream.h"
#include "vantor2/tcphandler_wrapper.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

class GwConnector : public Singleton<GwConnector> {
 public:
  // One gateway link, made by ConnectAll and kept for the life of the connector.
  struct Item_t {
    std::string host;
    int32_t port = 0;
    std::shared_ptr<vantor2::TcpHanlderWrapper> handler_;
  };

  // Takes a finished packet in place of the links; true when it was taken.
  using PacketSink = std::function<bool(const vantor2::Stream& packet)>;

  GwConnector() = default;
  // Stops the subscription thread, then closes every link.
  ~GwConnector();
  GwConnector(const GwConnector&) = delete;
  GwConnector& operator=(const GwConnector&) = delete;

  // The registration sent on every connection (copied); set it before Init.
  void SetProtoRegist(const proto::CProtoReqServerRegist& regist) { proto_regist_ = regist; }

  // Keeps the event loop (which must outlive the connector), the callback every link delivers
  // its packets to, this server's id and end-point type and the Redis settings; subscribes to
  // the channel "gateway", connects the shared Redis client (CRedisWrapper::Init, which keeps a
  // link it runs on these settings already), reads the gateway list and connects to every
  // gateway. Makes OfferToOneGateway the sender of the log sink (Tracer), which logs lost
  // records itself, for as long as the connector lives. Reports nothing: with no gateway
  // reachable the server runs and its links keep trying.
  void Init(boost::asio::io_service& ios, vantor2::MessageEventObserver message_cb,
            int32_t server_id, int32_t server_type, const redis_cfg& cfg);

  // Stops the subscription thread (idempotent); call before the process exits. The links stay.
  void Stop();

  // A reply or notice to the player `mid`, sent to every gateway since this server does not
  // know which one serves him. `msg` may be null (an empty message). 0, or -1 when the packet
  // would not fit (refused with an ERROR line, nothing sent).
  int SendToClient(int mid, int cmd, const google::protobuf::Message* msg);
  // A notice to every player of every gateway; 0 or -1 as SendToClient.
  int BroadMsg(int cmd, const google::protobuf::Message* msg);
  // A message to every server of end-point type `type`, through one gateway; 0 when a gateway
  // took it, else -1 (too large, or no gateway took it; an ERROR line either way).
  int BroadToServerByType(int type, int cmd, const google::protobuf::Message* msg);

  // Offers a finished packet to every link; a link that is down drops its copy.
  void SendToAllGateway(const vantor2::Stream& packet);
  // Offers a finished packet to the links in the order they were made, stopping at the first
  // that takes it. 0, or -1 after the ERROR line "no gateway took the packet" when none did.
  int SendToOneGateway(const vantor2::Stream& packet);
  // The same without the ERROR line: true when a link took the packet.
  bool OfferToOneGateway(const vantor2::Stream& packet);
  // Packets the links took and have not yet handed to their sockets, over every link.
  size_t UnsentPackets() const;

  // From now on every packet that would go to the links goes to `sink` instead, as it would
  // reach one gateway (a packet for all gateways is taken once); an empty sink puts the links
  // back. Lets code that sends through the connector run without links.
  void SetSink(PacketSink sink) { sink_ = std::move(sink); }

  // Makes a link for every gateway of the current list that has none yet. No Redis read.
  void ConnectAll();

  // The gateway list as last read, and the links made so far (in the order made); valid
  // until the next read or ConnectAll.
  const std::vector<IpItem>& gateways() const { return gateway_cfg_; }
  const std::vector<Item_t>& links() const { return connectors_; }

 private:
  // Replaces the gateway list by the members of the Redis set; a failed read keeps the list.
  void ReadGatewayCfg();
  void InitRedisSubscriber();
  // Runs OnAlarm `microseconds` from now on the event loop (a later call re-arms).
  void EnableAlarm(long microseconds);
  // Re-reads the list and connects the new gateways; -1 when the wait was cancelled or failed.
  int OnAlarm(const boost::system::error_code& error);
  // After every connection attempt of a link: registers on that connection.
  int OnConnect(vantor2::TcpHandler* link, int error);
  int OnClose(vantor2::TcpHandler* link, int error);
  // Runs on the subscriber's thread.
  void OnChannelMessage(const std::string& channel, const std::string& message);
  // Packs a message that names this server as its sender (source type server_type_); false,
  // after an ERROR line, when it would not fit one packet.
  bool PackFromThisServer(int cmd, common::head head, const google::protobuf::Message* msg,
                          vantor2::Stream* packet) const;

  std::vector<IpItem> gateway_cfg_;
  std::vector<Item_t> connectors_;
  vantor2::MessageEventObserver message_cb_;
  boost::asio::io_service* ios_ = nullptr;
  int32_t server_id_ = 0;
  int32_t server_type_ = 0;
  proto::CProtoReqServerRegist proto_regist_;
  redis_cfg redis_cfg_;
  PacketSink sink_;
  std::unique_ptr<boost::asio::steady_timer> timer_;
  // Work the subscriber posts to the event loop holds a weak copy and does nothing once the
  // connector is gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  redis::Subscriber subscriber_;  // last, so its thread stops before the rest goes
};
