#pragma once
// What the rooms ask of the server core, and nothing more: free a room, tell its creator about
// it, find a player, make a player leave, the stopping status, an official club's room change,
// the robot schedule and the robot pool. The game manager (with the room manager behind it)
// implements it and installs itself before any room opens; tests install a fake.
//
// Everything runs on the event-loop thread.

#include <ctime>
#include <string>

#include "Common/CfgReader/RoomCfg.h"
#include "db/DataRecords.h"
#include "src/Installed.h"

class PlayerInterface;
class RoomInterface;

class ServerCore : public Installed<ServerCore> {
 public:
  virtual ~ServerCore() = default;

  // Returns a closed room to the idle pool of its play type; its number becomes 0.
  virtual void FreeRoom(RoomInterface* room) = 0;
  // Removes a closing room from its creator's (or official club's) room list and tells the
  // creator (command 323).
  virtual void NotifyCreaterRemoveRoom(RoomInterface* room) = 0;
  // Tells the room's creator how many players it holds and whether it plays (command 322);
  // nothing for a room without a creator.
  virtual void NotifyRoomPlayerCount(RoomInterface* room) = 0;
  // Sends the error notice (command 325) with `code` and `text` to one client.
  virtual void SendErrorToClient(int uid, int code, const std::string& text) = 0;

  // A player of this server by id (real players first, then robots), or null. Not owned.
  virtual PlayerInterface* GetPlayer(uid_type mid) = 0;
  // Takes the player out of his room and answers him; afterwards a player without a room is
  // released (a robot back to its pool, a real player removed and freed): the caller must not
  // touch `player` after this call unless it is still in a room.
  virtual void LeaveRoom(PlayerInterface* player, bool notify, int type) = 0;

  // 0 while the server runs normally; above 0 (10, 12, 15) while it stops.
  virtual int GetServerStatus() = 0;

  // Moves a real player of an official club room whose winnings reached the room's cap to
  // another room of the club at `level`: -1 when none is found, else 0 (the player has left
  // `room_id` and entered the other room).
  virtual int OfficialClubChangeRoom(PlayerInterface* player, int club_id, int room_id,
                                     int level) = 0;

  // True when the robot schedule has a period of the room key `key` covering Unix time `ts`.
  virtual bool IsHitRobotScheduler(const std::string& key, time_t ts) = 0;
  // A free robot from the pool, now the caller's to seat and release through the kick callback;
  // null when none is free.
  virtual PlayerInterface* PopRobot(const RoomInfo& cfg) = 0;

  // The installed core; installing one is a start-up duty, so a missing one is fatal.
  static ServerCore& Get();
};
