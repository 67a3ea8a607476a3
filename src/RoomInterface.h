#pragma once
// The abstract room through which the server core, the players, the robot manager and the
// room listeners reach a room: entering and leaving, the player and seat look-ups, the hand
// and session states, message dispatch, dismissal, clearing and the configuration accessors.
//
// Chain: RoomInterface <- RoomBase <- GameRoomBase <- GameRoom <- the concrete rooms. The room
// manager builds every room once at start-up and keeps it for the life of the process; one room
// object serves many sessions, each from CreateRoom to ClearRoom. While idle in the pool a room's
// number is 0. Everything runs on the event-loop thread.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/CfgReader/RoomCfg.h"
#include "Common/decimal_double.h"
#include "Common/game_client.pb.h"
#include "db/DataRecords.h"
#include "poker/MaJiangCard.h"
#include "src/money/FundRecords.h"

class PlayerInterface;
class RoomListener;
class Seat;
class MaJiangSeatData;
class TaskSystem;

namespace vantor2 {
class Stream;
}  // namespace vantor2

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

// Removes a player from the server's bookkeeping; the room calls it with (player, true) to
// release a player it no longer holds. The player may be freed inside the call.
using KickCallBackFun = std::function<int(PlayerInterface*, bool)>;

class RoomInterface {
 public:
  // State of the current hand.
  enum GameState { Waiting = 0, Playing = 1, Freezing = 2, Readying = 3 };
  // State of the room session.
  enum RoomState {
    emRoomState_Wait = 0,
    emRoomState_Playing = 1,
    emRoomState_FinalReport = 2,
    emRoomState_Pause = 3,
    emRoomState_End = 4,
  };

  RoomInterface() = default;
  RoomInterface(const RoomInterface&) = delete;
  RoomInterface& operator=(const RoomInterface&) = delete;
  virtual ~RoomInterface() = default;

  // The room number; 0 while the room is idle in the pool. The room manager sets it when it
  // allocates the room and puts 0 back when it frees it.
  int32_t GetID() const { return roomid_; }
  // A room given a number is a new table: what it claims in its players' fund records is kept
  // apart from what an earlier table of the same number left claimed there.
  void SetID(int32_t id) {
    roomid_ = id;
    table_serial_ = FundRecords::NewTable();
  }
  // The table's serial in its players' fund records (FundRecords): never another table's.
  int64_t TableSerial() const { return table_serial_; }

  virtual const RoomInfo& getRoomCfg() const = 0;
  // A player joins the room; the room remembers him as a plain pointer until he leaves.
  virtual int32_t Enter(PlayerInterface* player) = 0;
  // A player leaves the room; 0 when he left.
  virtual int32_t Leave(PlayerInterface* player) = 0;
  virtual int32_t Kick(uid_type mid, bool add_to_blacklist) = 0;
  virtual int32_t GetSeatPlayerCount() const = 0;
  virtual int32_t GetVisitorCount() const = 0;
  virtual chips_type CollectTaxes() = 0;
  virtual int64_t GetDeskID() const = 0;
  // Raw packets are never sent to a room's players in this server.
  virtual void BroadCast(vantor2::Stream& packet, PlayerInterface* exclude) = 0;
  // A player of the room by id, or null.
  virtual PlayerInterface* GetPlayer(uid_type mid) = 0;
  // Everyone in the room for the hundred-player game, the seated players otherwise; ordered by id.
  virtual const std::map<uint32_t, PlayerInterface*>& GetPlayers() const = 0;
  virtual const std::set<int>& GetKickPlayers() const = 0;
  virtual const std::map<int, decimal_double>& GetLeavePlayers() const = 0;
  virtual const std::map<int, decimal_double>& GetLeaveWinPlayers() const = 0;
  // A visible seat by number, or null. The seat belongs to the room.
  virtual Seat* GetSeat(int32_t seat) = 0;
  // Appends a listener (not owned; it must outlive the room). Listeners hear events in
  // registration order.
  virtual void RegisterRoomEventObserver(RoomListener* listener) = 0;
  virtual GameState GetGameState() const = 0;
  virtual RoomState GetRoomState() const = 0;
  virtual chips_type CollectRobotGoldIncr() = 0;
  virtual time_t GetGameStartTime() const = 0;
  virtual time_t GetGameOverTime() const = 0;
  virtual time_t GetCreateRoomTime() const = 0;
  virtual const Cards_type& GetTableCards() = 0;
  virtual const Cards_type& PeekWall() const = 0;
  virtual bool RequestCard(const Card& card) = 0;
  virtual bool Check(const std::string& ip) = 0;
  virtual void SendTo(PlayerInterface* player, const vantor2::Stream& packet) = 0;
  virtual size_t GetHandHogSize() = 0;
  virtual PlayerInterface* GetDealer() = 0;
  virtual chips_type GetGold(PlayerInterface* player) = 0;
  virtual chips_type GetBetAmount() const = 0;
  // Opens the pooled room for a session of creator `mid` (0: none).
  virtual void CreateRoom(int robot_count, int mid, bool limit_free) = 0;
  // A seat's player record by number or seat; null for no seat.
  virtual MaJiangSeatData* GetSeatData(int seat) = 0;
  virtual MaJiangSeatData* GetSeatData(Seat* seat) = 0;
  // Ends the session: the one exit of every session.
  virtual void ClearRoom(bool notify, bool stop_server) = 0;
  // The room class's own clean-up at the end of a session.
  virtual void RoomClean() = 0;
  virtual int GetCreaterUID() = 0;
  virtual std::string GetCreaterIMG() = 0;
  virtual std::string GetCreaterName() = 0;
  virtual std::string GetClubName() = 0;
  virtual void SetClubName(std::string& name) = 0;
  virtual std::set<int> GetMids() = 0;
  virtual proto::CProtoPlayType& GetPlayType() = 0;
  // The common part of the room's options, created empty when missing; owned by the room.
  virtual proto::CProtoCommonOption* GetCommPlayType() = 0;
  virtual bool IsEmptyRoom() const { return false; }
  virtual void RobotTest(int iRobotNum) = 0;
  virtual int GetLastUseTime() = 0;
  virtual void OnConnectClose(PlayerInterface* player) = 0;
  virtual bool IsCreateForOther() = 0;
  virtual int GetGameMax() = 0;
  virtual void BroadDismissStatus(int type, int exp_seat) = 0;
  // Command dispatch; `msg` (may be null) is parsed into the type registered for `cmd` and
  // stays the caller's. -1 when the room does not handle the command.
  virtual int OnMessage(PlayerInterface* player, int cmd, google::protobuf::Message* msg) = 0;
  virtual Card GetZhuaPai() = 0;
  // One-time start-up of a pre-created room; the task system may be null.
  virtual void Init(KickCallBackFun& call, TaskSystem* task_system) = 0;
  virtual void SetDebugCards(std::vector<int>& cards1, std::vector<int>& cards2,
                             std::vector<int>& cards3, std::vector<int>& cards4,
                             std::vector<int>& cards_gen, std::vector<int> cards_ming) = 0;
  virtual int GetNeedCard() = 0;
  virtual score_value_type GetMinGold() = 0;
  virtual void SetCreaterPayer(int creater, int payer) = 0;
  virtual void SetCreaterName(const std::string& name, const std::string& img) = 0;
  virtual void SetClubID(int club_id) = 0;
  virtual int GetClubID() = 0;
  virtual void SetLeagueID(int league_id) = 0;
  virtual int GetLeagueID() = 0;
  virtual void SetLeagueName(std::string& name) = 0;
  virtual void SetLeagueExist(bool exist) = 0;
  virtual bool GetLeagueExist() = 0;
  virtual std::string GetLeagueName() = 0;
  virtual int GetCardCostSum() = 0;
  virtual void SendAddChatMessage() = 0;
  virtual int ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList* list) = 0;
  virtual void AckScoreBoard(proto::CProtoReqAckScoreBoard* ack, bool time_out) = 0;
  virtual void DismissSucc_Outer(int dismisser, int type) = 0;
  virtual void SetCostRate(int rate) = 0;
  virtual int GetCostRate() = 0;
  virtual void SetClubAuto(std::string& sign) = 0;
  virtual std::string GetClubAuto() = 0;
  virtual int GetBettingRound() = 0;
  virtual int GetJoinGamePlayers() = 0;
  virtual void SetOfficialClubRoom(bool official) = 0;
  virtual int RobotSitDown(PlayerInterface* robot, int robot_carry_gold) = 0;
  virtual bool GetOfficialClubRoom() = 0;
  virtual bool IsOffiRobotGame() = 0;
  virtual std::string GetRoomCfgKey() = 0;
  virtual int OffiRoomAddRobot() = 0;
  virtual std::string GetClubImg() = 0;
  virtual void SetClubImg(std::string img) = 0;
  virtual void GmDismiss() = 0;
  virtual void PlayerImmediateSitDown(PlayerInterface* player) = 0;
  // Task progress of player `mid` to the hall servers (command 1266).
  virtual void sendAddTaskValue(int mid, int type, int value) = 0;
  // Values of the hundred-player room; 0 on every other room.
  virtual int GetMinBaseScore() { return 0; }
  virtual int GetMaxBaseSore() { return 0; }
  virtual int GetGoldType() { return 0; }
  virtual int GetDealerType() { return 0; }
  // Asks the room to load its own configuration again; only the hundred-player room does.
  virtual void SetChangeConfig() {}

 protected:
  int32_t roomid_ = 0;
  int64_t table_serial_ = FundRecords::NewTable();
  KickCallBackFun kickcallback_;
};
