#pragma once
// The robot manager owns every robot of the server. At start-up it makes one robot for every
// robot account of the server's play type and keeps them in an idle pool, a queue taken from
// the front and returned to the back. When a room asks for robots (room events REQ_ROBOT and
// REQ_ROBOT_OFFICIAL) it loads robots from the pool, lets them enter the room and, in official
// club rooms, buys them in; a robot that leaves its room for good comes back through its
// release callback (Robot::Destroy). It lends banker robots to the hundred-player room
// (PopRobot) and finds an active robot by id for the server core (GetRobot).
//
// A robot is always in exactly one state: idle (in the pool), being handed out (held by the
// operation), active (in a room and in active_robots_ under the room's id) or lent (held by a
// hundred-player room); every robot leaves the last two only through its release callback.
//
// The manager also runs a one-second robot alarm over the rooms scheduled with SetRoomDelay:
// it fills due rooms with robots and takes robots out after their playing time. Nothing in
// this server schedules a room, so here each tick only arms the next.
//
// Event-loop thread only; the alarm and the release callbacks reach the manager through weak
// handles, so neither touches a manager that is gone.

#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>

#include "Common/CfgReader/RoomCfg.h"
#include "db/DataRecords.h"
#include "src/RoomInterface.h"
#include "src/RoomListener.h"

class PlayerInterface;
class Robot;
class RobotDice;

class RobotMgr : public RoomListener {
 public:
  using WallClock = std::function<time_t()>;

  // The manager on the event loop `ios`, releasing players from rooms with `kick_callback`
  // (the server core's kick: the player leaves his room and a robot without a room comes
  // back through its Destroy). `dice` (not owned) draws the manager's random choices and
  // `now` tells the time; both default to the process's.
  RobotMgr(boost::asio::io_service& ios, KickCallBackFun kick_callback, RobotDice* dice = nullptr,
           WallClock now = nullptr);
  // Kicks every active robot out of its room (each comes back to the pool) and frees every
  // robot in the pool. Robots still lent or still in a room are not freed (logged); their
  // later release does nothing.
  ~RobotMgr() override;
  RobotMgr(const RobotMgr&) = delete;
  RobotMgr& operator=(const RobotMgr&) = delete;

  // Reads this server's play type from its `game_servers` row (g_server_id), makes one robot
  // for every `robot` account of that play type in shuffled order into the pool, and arms the
  // robot alarm. 0; -1, logged, when the rows cannot be read or none is this server's: the
  // server must not start then. A failed robot query leaves the pool empty.
  int Init();

  // REQ_ROBOT: param_ robots enter the room; REQ_ROBOT_OFFICIAL: param_ robots enter the
  // official room and buy in about param2_. Other events are ignored.
  void OnEvent(int32_t event, Context* ctx) override;

  // A loaded robot lent to a hundred-player room as a banker, or null when the pool is empty
  // or the robot cannot be loaded. The room releases it with Destroy.
  PlayerInterface* PopRobot();

  // The robot's release callback: forgets its room entry and puts it at the back of the pool.
  // A robot already idle stays where it is.
  void RemoveRobot(PlayerInterface* player);

  // The active robot with that id, or null (lent robots are not found).
  PlayerInterface* GetRobot(uid_type mid);

  // The rooms the alarm works on: `room` is due `delay` seconds from now. A robot entering or
  // leaving a room schedules it 1 to 3 seconds ahead (leaving only while players remain).
  void SetRoomDelay(RoomInterface* room, time_t delay);
  void OnEnterRoom(RoomInterface* room, PlayerInterface* player);
  void OnLeaveRoom(RoomInterface* room, PlayerInterface* player);

  // At the end of a hand: kicks the robots of the room short of its minimum chips that sit in
  // an 'E' room or are not seated.
  void OnGameOver(RoomInterface* room);
  // Pays a robot the gold that brings it into the room's range.
  void ResetChips(RoomInterface* room, PlayerInterface* robot);

  // One tick of the robot alarm: the due rooms' robot work, then the next tick in 1 second.
  // The alarm runs it; a test may call it directly.
  void OnRobotAlarm(const boost::system::error_code& error);

  // For inspection: the ids in the pool, front first; active robots in a room.
  std::vector<uid_type> IdleIds() const;
  size_t ActiveCount(int32_t room_id) const { return active_robots_.count(room_id); }
  int game_id() const { return game_id_; }

 private:
  struct DelayTime {
    time_t activation_time_;  // when the room was last scheduled
    time_t target_time_;      // when it is due
  };

  int ReadGameID();
  void OnCreateRoom(RoomInterface* room, int robot_count);
  void OnStartOfficialRobotGame(RoomInterface* room, int robot_count, int robot_carry_gold);
  // Enter a loaded robot into `room`; it comes back to the pool when the room refuses it.
  void ActivateRobot(RoomInterface* room);
  void ActivateOfficialRobot(RoomInterface* room, int robot_carry_gold);
  // Takes the robot at the front of the pool, loads it and stamps its activation; null
  // when the pool is empty or the load failed (the robot then goes to the back).
  Robot* HandOut();
  // Enters `robot` into `room`: true and active under the room's id, or false and back to
  // the pool.
  bool EnterRoom(RoomInterface* room, Robot* robot);
  void ReturnToPool(Robot* robot);
  // Takes at most one robot out of the room: one over its playing time, or in an 'E' room
  // one idle for a while after the last hand.
  void ClearRoom(RoomInterface* room);
  void EnableRobotAlarm(long expires_from_now);

  KickCallBackFun kick_callback_;
  RobotDice& dice_;
  WallClock now_;
  boost::asio::steady_timer robot_timer_;
  std::multimap<int32_t, Robot*> active_robots_;  // by room id
  std::map<RoomInterface*, DelayTime> active_rooms_;
  std::list<Robot*> idle_robot_pool_;
  size_t robot_count_ = 0;  // robots made by Init
  // How long a robot plays before the alarm takes it out (give or take 5 minutes).
  time_t playing_time_upper_limit_ = 3600;
  int game_id_ = 0;
  int server_id_ = 0;
  // The manager as the alarm and the release callbacks see it; gone with the manager.
  std::shared_ptr<RobotMgr*> self_;
};
