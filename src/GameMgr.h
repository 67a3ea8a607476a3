#pragma once
// The game manager holds the server core together. It owns the room manager, the robot
// manager and the real players of this server (a map from player id to player), receives every
// packet of every gateway link (OnMessage) and dispatches it by command: notices of other
// servers, the lottery's commands on a lottery server, its own commands (log-in, room
// creation, entry and leave, room queries, administration, registration) and everything else
// to the room the sender is in. It watches the server status with a 60-second alarm and stops
// the event loop once a stopping server has no room left.
//
// One GameMgr exists, on the frame of the server program; rooms reach it through ServerCore,
// which it installs while it lives. Everything runs on the event-loop thread; the prototypes
// of the command table are shared by every packet of their command, so a handler keeps
// nothing that points into the message it is given.

#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Common/club.pb.h"
#include "Common/game_client.pb.h"
#include "db/DataRecords.h"
#include "src/money/MoneyRowsPruner.h"
#include "src/OrderlyStop.h"
#include "src/PluginFactories.h"
#include "src/RoomMgr.h"
#include "src/ServerCore.h"
#include "vantor2/stream.h"

class PlayerInterface;
class RobotMgr;
class RoomInterface;
namespace vantor2 {
class TcpHandler;
}  // namespace vantor2

// What the game manager reaches outside the process besides the process-wide instances: the
// room manager's services, and the status alarm's period (60 s; tests shorten it).
struct GameMgrOptions {
  RoomMgr::Services rooms;
  std::chrono::milliseconds alarm_period = std::chrono::seconds(60);
};

class GameMgr : public ServerCore {
 public:
  enum emServerStatus {
    emSS_Normal = 0,
    emSS_ELEGANTE_STOPING = 10,  // no new rooms; rooms end with their games
    emSS_DISMISS_STOPING = 12,   // idle rooms dismissed at once
    emSS_STOPED = 15,            // the event loop is being stopped
  };

  using Options = GameMgrOptions;

  // Builds the manager on `ios` (which must outlive it) with its room manager, arms the
  // status alarm and installs itself as the server core.
  explicit GameMgr(boost::asio::io_service& ios, Options options = Options());
  // Frees the players, then the robot and room managers (ShutDown), and uninstalls itself.
  ~GameMgr() override;
  GameMgr(const GameMgr&) = delete;
  GameMgr& operator=(const GameMgr&) = delete;

  // Brings the server core up in its fixed order: the delayed-message proxy, the server id,
  // the limit-free activity, the robot manager, the log sink, the room manager (which fixes
  // the play type), the lottery on a lottery server, the registration message and last the
  // gateway links. 0; -1, with an ERROR line, at the first failure (a play type with no
  // registered room kind included). What was built stays until destruction.
  int32_t Initialize();
  // Frees players, robots and rooms after the event loop has returned; idempotent.
  void ShutDown();

  // ---- dispatch (GameMgrDispatch.cpp) ----

  // The gateway connector's callback: reads the head, parses the body into its command's
  // prototype and dispatches, all but the head inside the dispatch guard. -1 when the head or
  // the body did not parse or a handler threw (a client sender then gets error -7), the
  // lottery's answer for its commands, else 0.
  int32_t OnMessage(vantor2::TcpHandler* link, std::shared_ptr<vantor2::NativeStream> packet);
  // Hands a request to the room `player` is in; an ERROR line when he is in none. `msg` may
  // be null and stays the caller's.
  static void OnRoomMessage(int cmd, PlayerInterface* player, google::protobuf::Message* msg);

  // ---- ServerCore ----
  void FreeRoom(RoomInterface* room) override;
  void NotifyCreaterRemoveRoom(RoomInterface* room) override;
  void NotifyRoomPlayerCount(RoomInterface* room) override;
  void SendErrorToClient(int uid, int code, const std::string& text) override;
  PlayerInterface* GetPlayer(uid_type mid) override;
  void LeaveRoom(PlayerInterface* player, bool notify, int type) override;
  int GetServerStatus() override { return server_status_; }
  int OfficialClubChangeRoom(PlayerInterface* player, int club_id, int room_id,
                             int level) override;
  bool IsHitRobotScheduler(const std::string& key, time_t ts) override;
  PlayerInterface* PopRobot(const RoomInfo& cfg) override;

  // ---- players, log-in and room entry (GameMgrPlayers.cpp) ----

  // The known player, reloaded, or a new one loaded from the database; null with `err` set
  // (-7 when none can be made, else the loading error). Not owned by the caller.
  PlayerInterface* NewPlayerByMid(int mid, int& err);
  void OnPlayerLogin(int mid);
  void OnQueryRoomInfo(int mid, const proto::CProtoReqQueryRoomInfo& msg);
  void OnEnterRoom(int mid, const proto::CProtoReqJoinRoom& msg);
  // Entry for moves the server makes itself (no version or club checks): 0 once the room's
  // Enter ran, -1 after a refusal.
  int32_t EnterRoom(int mid, int roomid);
  // The kick callback of rooms and robots: LeaveRoom(player, notify, 0); 0.
  int Kick(PlayerInterface* player, bool notify);
  void OnLeaveRoom(int mid);
  void OnConnectClose(int mid);
  // Releases the player from the gateways, saves and frees it (a robot goes to its pool).
  void RemovePlayer(PlayerInterface* player);
  // The end of a player's stay on this server once he is in no room: a robot goes back to its
  // pool, a real player is removed.
  void Release(PlayerInterface* player);
  // Binds (2006) or releases (2007) the client `mid` on every gateway.
  void NotifyGateway_ClientBridgeGameServer(int cmd, int mid);
  // Text notice (313) to one client; `desc` is UTF-8.
  void SendNotice(int mid, int type, const std::string& desc);
  // The account's user type; 0 without an account row.
  int GetUserType(int mid);
  size_t PlayerCount() const { return players_.size(); }

  // ---- room creation (GameMgrCreate.cpp) ----
  void OnCreateChangShaRoom(int mid, const proto::CProtoReqCreateCsRoom& msg);

  // ---- administration, registration and status (GameMgrAdmin.cpp) ----
  void OnGmCmd(int mid, const proto::CProtoReqGmCmd& msg, int src_type);
  void OnGmQueryRoom(int mid, const proto::CProtoReqQueryRoom& msg);
  void OnGmDismissRoom(int mid, const proto::CProtoReqGmDismissRoom& msg);
  bool CanManageRoom(int mid, int room_id);
  // The gateway `link` answered the registration; `local_address` is this end of it.
  void OnRspServerRegist(vantor2::TcpHandler* link, const proto::CProtoRspServerRegist& msg);
  // Sets the status and writes it into this server's game_servers row (log record).
  void SetServerStatus(int status);
  // A stop request: 10 graceful, 12 with the dismissal of idle rooms.
  void OnSigal_StopServer(int sig);
  // The status alarm; -1 when cancelled (not armed again).
  int32_t OnAlarm(const boost::system::error_code& error);
  void StatData();
  // Status 15, and the event loop stops once the records on their way out have gone (at most
  // OrderlyStop::kBound later); the status record goes last.
  void DoShutDown();

  // ---- server notices (GameMgrNotices.cpp) ----
  void OnDismissClubRoom(int mid, const pt_club::CProtoNotifyDismissClubRoom& msg);
  void OnResetLeagueRoom(int mid, const pt_club::CProtoNotifyResetLeague& msg);
  void OnChangeHundredConfig(int mid);
  void OnChangeRobotConfig(int mid);
  void OnMyRoomAckBorard(int mid, const proto::CProtoReqMyRoomAckBorard& msg);
  void OnAddCardCount(int mid, const proto::CProtoNotifyAddCardCount& msg);
  void OnGameConfig(int mid);

  RoomMgr* GetRoomMgr() { return roommgr_.get(); }
  RobotMgr* GetRobotMgr() { return robot_mgr_.get(); }

 private:
  // Arms the status alarm one period ahead; the handler reaches the manager through a weak
  // handle, so an alarm left in the loop after destruction does nothing.
  void EnableAlarm();
  // OnMessage's work after the head: the body parsed, then the handler by command.
  int32_t Dispatch(vantor2::TcpHandler* link, vantor2::Stream* stream, int cmd, int src_type,
                   int src_id);
  // The number of the room the player `mid` is in; 0 when he is in none or unknown here.
  int RoomNumberOf(int mid);
  // One line of ours for a request the dispatch refused ("<why>, cmd:<cmd> mid:<sender>"), at
  // WARNING for a client and at ERROR for another server, under the sender's count of refusal
  // lines (RefusalLine).
  void LogRefusal(int cmd, int src_type, int src_id, const char* why);
  // The commands the dispatch answers itself; false when `cmd` is not one of them.
  bool DispatchOwnCommand(vantor2::TcpHandler* link, int cmd, int src_type, int src_id,
                          google::protobuf::Message* msg);
  // Notices only other servers send; true when `cmd` was one (handled or refused).
  bool DispatchServerNotice(int cmd, int src_type, int src_id, google::protobuf::Message* msg);
  // The refusals every entry shares: -78 kicked from that room, -10 in another room, else 0.
  int EntryRefusal(PlayerInterface* player, RoomInterface* room);
  // The room's Enter, and the client bound to this server when it accepted him.
  void Admit(PlayerInterface* player, RoomInterface* room);
  // Reply 23 with `code`, through the connector or the player's own sending.
  void ReplyJoin(int mid, int code);
  void ReplyJoin(PlayerInterface* player, int code);
  // False, after the update notice (313), when the client sent no complete version.
  bool HasCompleteVersion(int mid, const proto::CProtoClientVersion* ver);
  // The room `room_id` when `mid` may manage it (err 0); else null with err -1 (no right) or
  // -2 (no such room).
  RoomInterface* ManagedRoom(int mid, int room_id, int* err);
  // Re-announces every player to one gateway (2006, 1000 ids a packet, ascending).
  void AnnouncePlayers(vantor2::TcpHandler* link);

  boost::asio::io_service& ios_;
  Options options_;
  boost::asio::steady_timer timer_;
  OrderlyStop stop_{ios_};
  MoneyRowsPruner pruner_{ios_};  // armed once the start-up refund has run
  std::unique_ptr<RoomMgr> roommgr_;
  std::unique_ptr<RobotMgr> robot_mgr_;
  std::unique_ptr<ActivitiesInterface> activities_mgr_;
  std::map<uid_type, PlayerInterface*> players_;  // real players, owned
  int32_t isopen_antiaddiction_ = 0;
  int server_status_ = emSS_Normal;
  ServerCore* previous_core_ = nullptr;
  std::shared_ptr<char> alive_;  // held weakly by delayed work
};
