#pragma once
// The room manager owns every room of the process for the whole run.
//
// At start-up it reads this server's game_servers row, which fixes the play type the
// process hosts and how many rooms to build, and builds that many rooms of the play type's
// kind into an idle pool; what a previous run left behind (the table amounts parked in
// Redis, the records of its club rooms) is settled before the first request
// (ClearPreviousRun).
// Rooms are never built or destroyed afterwards (only with the manager). Creating a room
// takes the first idle room of its pool and gives it a random six-digit number reserved in
// Redis (RoomNumbers); releasing it drops the number and its reservation and puts the room
// at the end of the pool, so the pool is used first in, first out.
//
// Per owner (a creating player, or an official club) it keeps the numbers of the rooms in
// use. It listens to every pooled room and keeps the club room records current: a Redis
// record per club room in use, and the club_news row in MySQL.
//
// A pooled room is idle (number 0, in its pool) or in use (a reserved number, in the map
// of rooms in use and in its owner's set); only AllocEmptyRoom/OfficialClubAllocEmptyRoom
// and FreeRoom move it between the two.
//
// One RoomMgr exists, owned by the game manager. Everything runs on the event-loop thread;
// Redis commands and MySQL statements block it at most their bounded waits.

#include <boost/asio/io_service.hpp>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/CfgReader/RoomCfg.h"
#include "db/DataRecords.h"
#include "src/AwardPoolMgr.h"
#include "src/OfficialTemplates.h"
#include "src/RobotSchedule.h"
#include "src/RoomInterface.h"
#include "src/RoomListener.h"
#include "src/RoomNumbers.h"
#include "vantor2/singleton.h"

class CRedisWrapper;
class DataLayer;
class RoomClock;
class RoomTimer;
namespace vantor2::timer_wapper {
class TimerQueue;
}

// What the room manager reaches outside the process. Null members take the process-wide
// instances as they are at each use (a test may lay its own over them meanwhile); tests pass
// their own. Not owned; they must outlive the manager.
struct RoomMgrServices {
  CRedisWrapper* redis = nullptr;      // the Redis wrapper (room numbers, club records, funds)
  DataLayer* db = nullptr;             // MySQL
  RoomClock* clock = nullptr;          // handed to the room timer service of every room
  RoomNumbers::Draw draw_room_number;  // empty: uniform from 100000 to 999999
};

class RoomMgr : public RoomListener {
 public:
  using Services = RoomMgrServices;
  using official_club_info = OfficialClubInfo;

  explicit RoomMgr(boost::asio::io_service& ios, Services services = Services());
  // Deletes every room, in use or idle.
  ~RoomMgr() override;
  RoomMgr(const RoomMgr&) = delete;
  RoomMgr& operator=(const RoomMgr&) = delete;

  // Brings the manager up, once: the room timer service, the second timers with the
  // jackpot pool's synchronisation on them, this server's configuration
  // (ReadRoomCfg, which sets g_game_id), the official club's templates, then
  // room_cfg_.count rooms of the play type's registered kind, each given the kick callback
  // `call` and the listeners `listener` (the robot manager; not owned, may be null) and
  // then this manager. A lottery server (27) builds no room. Last it arms the official rooms' opening (3 s), the robot check (every
  // 60 s), reads the robot schedule and arms its reload at the next local midnight. 0, or
  // -1 when the timer service or a room cannot be made. A missing or inconsistent
  // configuration ends the process (see ReadRoomCfg).
  int32_t Initialize(KickCallBackFun call, RoomListener* listener);

  // The room in use with that number, or null.
  RoomInterface* GetRoomObject(int32_t roomid) const;

  // Takes the first idle room of play type `type` out of its pool, unnumbered; null when
  // the type has no pool (silently) or its pool is empty (logged). The caller must give it
  // back with FreeRoom or put it into use.
  RoomInterface* AllocRoom(int type);

  // Takes an idle room of play type `type` for creator `mid` and gives it a reserved
  // number. 0 with `room` set, in use and in the creator's set (unconfigured: the caller
  // sets its options and creates it); -11 (ERROR_ROOM_COUNT_LIMIT) when `mid` already
  // holds `num_limit` rooms (an owner holding none is never refused; a negative limit
  // never refuses); -7 (ERROR_SERVER_ERROR) when no room is idle; -24
  // (ERROR_SERVER_REDIS_ERROR) when no number could be reserved, the room being back at
  // the front of its pool.
  int AllocEmptyRoom(uid_type mid, int type, RoomInterface*& room, int num_limit);
  // The same with official club `club_id` as owner.
  int OfficialClubAllocEmptyRoom(int club_id, int type, RoomInterface*& room, int num_limit);

  // Returns a room in use to the end of its pool: out of the rooms in use and its owner's
  // set, number 0, reservation deleted. The room has cleared itself before.
  void FreeRoom(RoomInterface* room);
  // Drops a room in use from its owner's set (the official club for an official club
  // room, else the creator); an owner left with no room is forgotten.
  void RemoveFromMyRoomList(RoomInterface* room);
  // The numbers of the rooms in use of an owner; an empty set for an owner with none.
  // Valid until the next allocation or release.
  const std::set<int>& GetMyRooms(uid_type mid) const;

  // Rooms in use; rooms in use whose session is playing (room state 1).
  int GetCurrRoomCount() const { return static_cast<int>(rooms_.size()); }
  int GetActiveRoomSize() const;

  // The server stops with dismissal: every room in use whose hand is not being played is
  // told (dismiss type 4) and cleared, in ascending number order; rooms mid-hand are left.
  void OnServerStopping();

  // This server's room configuration (valid after Initialize).
  const roomlevelcfg_type& GetRoomCfg() const { return room_cfg_; }
  // The jackpot pool of the server's rooms.
  AwardPoolMgr& GetAwardPoolMgr() { return awad_pool_mgr_; }
  // The manager's second-resolution timers, measured on the room clock (valid after
  // Initialize). The event loop fires them; a test that moves a manual clock calls FireDue.
  vantor2::timer_wapper::TimerQueue& timers() { return *timers_; }
  // The clock of the rooms and of the manager's timers (the system's unless a test gave one);
  // lives as long as the manager.
  const RoomClock& clock() const { return *clock_; }
  // The timer service every room of the pool arms its timers on (valid after Initialize); a
  // test that moves a manual clock fires it with FireDue.
  RoomTimer& room_timer() { return *room_timer_; }

  // Room events: keeps the club room records of the raising room current.
  void OnEvent(int32_t event, Context* ctx) override;

  // ---- the official club's rooms (RoomMgrOfficial.cpp) ----

  // Build the official club's templates from the configuration (fund and gold ones; the
  // two hundred-player ones on a play type 26 server), replacing the club's earlier ones.
  // Nothing when the database holds no official club.
  void ReadOfficialClubRooms();
  void ReadOfficialClubHundredRooms();
  // The start-up opening: per official club, its Redis room records go and every
  // template's room is opened; on a lottery server the lottery room opens last (through the
  // installed LotteryService; logged when none is). Parked funds are not touched here: the
  // start-up refund ran before the first request, and later records are live tables'.
  void AutoCreateRoomsAtStart();
  // Opens one room of template `options` (signed `sign`) for official club `club_id`.
  // Nothing when the options are not of this server's play type, the club id is not above
  // 0 or the server stops; a refused opening is logged with its code.
  void CreateAutoRoom(int club_id, const proto::CProtoPlayType& options, const std::string& sign);
  // Finds the official club room that player `mid`, leaving room `room_id` of `club_id`
  // with winnings, moves to: by ascending number, first an occupied room one level up, then
  // an occupied one of `level`, then any one level up, then any of `level`; never a room he
  // left with winnings, a room of another club, his own or a full one. True with `dest`
  // set when one is found.
  bool OfficialClubChangeRoom(uid_type mid, int club_id, int level, int room_id, int& dest);
  // Every hundred-player room in use reloads its configuration before its next round.
  void ChangeHundredConfig();
  // Official club id -> its templates (at most one club).
  const std::map<int, official_club_info>& official_club_auto_datas() const {
    return official_club_auto_datas_;
  }

  // ---- the robot schedule (RoomMgrRobots.cpp) ----

  // Reads this play type's periods whose end is after their begin, as periods of the
  // clock's current local day, replacing the schedule. Returns 0; a failed read leaves it
  // empty.
  int LoadRobotSchedulerFromDB();
  // True when a period of room key `key` holds Unix time `ts`.
  bool IsHitRobotScheduler(const std::string& key, time_t ts) const;
  // Rooms in use of room key `key` that run a robot game.
  int GetRobotRoomCount(const std::string& key) const;
  // For every scheduled key with no robot game running and a period holding the current
  // time: the first empty room of the key (by number) starts one. Returns 0.
  int CheckJoinRobotOnTimer();
  const RobotSchedule& robot_schedule() const { return robot_scheduler_cfg_; }

  // ---- records outside the process ----

  // Reads the game_servers table (ordered by begin_room_id) into room_cfg_ and sets
  // g_game_id. A maxplayer or maxseat of 0 counts as 4. Throws std::runtime_error
  // "ReadRoomCfg Query error," when the table cannot be read or is empty; a row of another
  // server with fewer players than seats is logged and skipped; this server's row with
  // fewer players than seats, or no row / play type 0 for this server, stops the process
  // with a fatal check.
  void ReadRoomCfg();

  // Writes the room's club room record (Redis, without waiting); nothing for number 0.
  void UpdateRoomInRedis(RoomInterface* room);
  // Deletes the room's club room record; nothing for number 0.
  void DeleteClubRoomInRedis(RoomInterface* room);
  // Deletes this server's club room records of one club, or of every club when
  // `club_id` is not above 0.
  void DeleteAllClubRoomsInRedis(int club_id);
  // Refunds and deletes this server's parked fund records of one club, or of every club
  // when `club_id` is not above 0 (see ParkedFunds).
  //
  // The start-up refund is DeleteAllClubPlayerInReadis(0): a stop by signal or a crash
  // leaves the stacks of every table of this server parked, official or private. It must
  // run once the Redis wrapper is connected and before the event loop handles the first
  // request, while no table of this run has parked anything: a record written by a table
  // of this run would otherwise be paid out while its money is still at the table.
  void DeleteAllClubPlayerInReadis(int club_id);
  // Writes the room's club_news row: the update form unless `insert`; nothing for a room
  // without a club or number.
  void UpdateClubNewToDb(RoomInterface* room, bool insert);
  // Deletes this server's club_news rows of rooms that have not ended.
  void DeleteAllClubRoomsInDB();
  // What a previous run of this server left behind (a stop by signal, a crash): the fund
  // parked at its tables goes back to the players (DeleteAllClubPlayerInReadis(0)), and the
  // records of its club rooms, in Redis and in club_news, are deleted, so that the hall lists
  // no room of that run. Call once at start-up, after the Redis wrapper is connected and
  // before any room of this run opens: a later call would pay out or unlist this run's tables.
  void ClearPreviousRun();
  // Clears the league name of every room in use of `league_id` and rewrites its record.
  void ResetLeagueRoom(int league_id);
  // Whether the club belongs to a league; false, logged, when the club cannot be read.
  bool LeagueIsExist(int club_id);
  // A player's nickname / a club's name; "" when there is none.
  std::string QueryPlayerName(int mid);
  std::string QueryClubName(int club_id);
  // How many rooms the player may hold at once: his VIP level's limit; 1 for an unknown
  // player.
  int GetPlayerRoomNumLimit(int mid);

  // The key of a room's club room record:
  // "CLUB_ROOMS<server>|<club>|<league>|<room>|<creator>".
  static std::string ClubRoomKey(RoomInterface* room);

 private:
  // Takes an idle room for `owner` and numbers it (AllocEmptyRoom's steps); `caller`
  // names the operation in log lines.
  int AllocFor(const char* caller, int owner, int type, RoomInterface*& room, int num_limit);
  // The owner of a room in use: its official club, or its creator.
  static int OwnerOf(RoomInterface* room);
  // Builds the rooms of the pool; false when the kind made none.
  bool BuildPool(KickCallBackFun& call, RoomListener* listener);

  // Opens a room of the template for CreateAutoRoom: 0, or -7 (no idle room) / -11 (the
  // club holds official_club_room_limit rooms).
  int CreateAutoRoom_(int club_id, const proto::CProtoPlayType& options, const std::string& sign);
  // Tops the template of official room `model` up to one_type_room_limit waiting rooms,
  // numbering the new ones after the highest room of its small blind opened today.
  void LogicCreatNewRoom(RoomInterface* model);
  // Tops the template of the closed hundred-player official room `model` up to
  // one_type_room_limit rooms in use, each a copy of the model's options and name. Its rooms
  // are counted whatever their state: their rounds run one after another and never wait.
  void KeepHundredRooms(RoomInterface* model);
  // The official club's id; 0 when the database holds none (or cannot be read).
  int FindOfficialClub();
  // Arms the schedule reload `seconds` from now; the reload re-arms it for the next local
  // midnight, computed each time so that it follows DST changes.
  void EnableDayAlarm(time_t seconds);
  void OnDayAlarm();
  // The 60-second robot check, re-armed each time.
  void OnRobotAlarm();

  // Event handlers.
  void OnRoomEvent_GameOver(Context* ctx);
  void OnRoomEvent_CreateRoom(Context* ctx);
  void OnRoomEvent_LeaveRoom(Context* ctx);
  void OnRoomEvent_GameStart(Context* ctx);
  void OnRoomEvent_SitChange(Context* ctx);
  void OnRoomEvent_ModifyAPPLY(Context* ctx);

  boost::asio::io_service& ios_;
  InstanceRef<CRedisWrapper> redis_;
  InstanceRef<DataLayer> db_;
  RoomClock* clock_;
  RoomNumbers numbers_;
  std::unique_ptr<RoomTimer> room_timer_;           // shared by every room
  vantor2::timer_wapper::TimerQueue* timers_ = nullptr;  // released through Destroy
  AwardPoolMgr awad_pool_mgr_;
  // The playing-time tracer and the bankruptcy adapter the server program supplies (null when
  // it supplies none); owned here and listening to no room.
  std::unique_ptr<RoomListener> time_tracer_;
  std::unique_ptr<RoomListener> adapation_;
  std::vector<std::unique_ptr<RoomInterface>> all_rooms_;  // every room ever built
  std::map<int32_t, RoomInterface*> rooms_;         // number -> room in use
  std::map<int32_t, std::list<RoomInterface*>> type_rooms_;  // play type -> idle pool
  std::map<int32_t, std::set<int>> created_rooms_;  // owner -> numbers in use
  roomlevelcfg_type room_cfg_;
  std::map<int, official_club_info> official_club_auto_datas_;  // club id -> templates
  RobotSchedule robot_scheduler_cfg_;
};
