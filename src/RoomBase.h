#pragma once
// The first implementation of RoomInterface: the room's table of seats, its players (seated in
// players_, everyone in all_players_), the kick and departure records, the registered listeners,
// and sending one message to everyone in the room.
//
// Players and listeners are plain pointers: the server core owns the players (and frees them
// through the kick callback), the managers own the listeners. The room owns only its table.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "src/RoomInterface.h"
#include "src/RoomListener.h"
#include "src/Table.h"

class RoomBase : public RoomInterface {
 public:
  // Room number `roomid`, a table of cfg.seat seats, a copy of `cfg`; no listener, no player.
  RoomBase(int32_t roomid, const roombasecfg_type& cfg);
  ~RoomBase() override;

  // Makes this room the player's room and adds him to everyone in the room (an id already in
  // keeps its entry). 0.
  int32_t Enter(PlayerInterface* player) override;
  // Clears the player's room, removes him from everyone in the room and raises LEAVE_ROOM, even
  // for a player who was not in. Standing him up is the concrete room's part. 0.
  int32_t Leave(PlayerInterface* player) override;

  int32_t GetSeatPlayerCount() const override { return static_cast<int32_t>(players_.size()); }
  int32_t GetVisitorCount() const override { return 0; }
  void BroadCast(vantor2::Stream&, PlayerInterface*) override {}
  void SendTo(PlayerInterface*, const vantor2::Stream&) override {}
  PlayerInterface* GetPlayer(uid_type mid) override;
  const std::map<uint32_t, PlayerInterface*>& GetPlayers() const override;
  const std::set<int>& GetKickPlayers() const override { return kick_mids_; }
  const std::map<int, decimal_double>& GetLeavePlayers() const override { return leave_fond_mids_; }
  const std::map<int, decimal_double>& GetLeaveWinPlayers() const override {
    return leave_win_fond_mids;
  }
  Seat* GetSeat(int32_t seat) override;
  // The same listener registered twice hears every event twice.
  void RegisterRoomEventObserver(RoomListener* listener) override;
  void sendAddTaskValue(int mid, int type, int value) override;

  // Sends `msg` as `cmd` to everyone in the room, watchers included, in increasing id order,
  // except `exclude` (null: nobody). `msg` stays the caller's.
  void BroadMessage(int cmd, google::protobuf::Message* msg, PlayerInterface* exclude);
  // Hands the event to every listener in registration order and returns when the last one has.
  // A listener registered during the signal hears the next event, not this one.
  void Signal(int32_t event, RoomListener::Context* ctx);
  // Raises `event` with a context of this room, `player` (may be null) and the two integers.
  void RaiseEvent(int32_t event, PlayerInterface* player, int param = 0, int param2 = 0);

  Table* table() const { return table_.get(); }

 protected:
  std::unique_ptr<Table> table_;
  roombasecfg_type roombasecfg_;
  std::vector<RoomListener*> observer_;
  std::map<uint32_t, PlayerInterface*> players_;      // the seated players
  std::map<uint32_t, PlayerInterface*> all_players_;  // everyone in the room
  std::set<int> kick_mids_;                           // kicked from the current session
  std::map<int, decimal_double> leave_fond_mids_;     // departed player -> chips taken away
  std::map<int, decimal_double> leave_win_fond_mids;  // departed player -> winnings
};
