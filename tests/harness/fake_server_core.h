#pragma once
// The server core for room tests: it owns the test's players as the game manager does, releases
// a player that leaves his room for good (so a room that keeps using him shows under the address
// sanitizer), and records what the rooms ask of it. Installs itself for its lifetime.

#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness/fake_player.h"
#include "src/RoomInterface.h"
#include "src/ServerCore.h"

namespace roomtest {

class FakeServerCore : public ServerCore {
 public:
  struct Error {
    int uid;
    int code;
    std::string text;
  };
  struct Left {
    uid_type mid;
    bool notify;
    int type;
  };

  FakeServerCore();
  // Frees the players still held and puts the previous core back.
  ~FakeServerCore() override;

  // A real player (or a robot) of this server; owned here until it is released.
  FakePlayer* AddPlayer(uid_type mid, bool robot = false);
  // A robot in the pool for PopRobot; a released robot goes back to the pool.
  FakePlayer* AddPoolRobot(uid_type mid);
  // The kick callback the game manager gives every room: the player leaves (notified or not).
  KickCallBackFun KickCallback();
  // True while the core still holds the player (not released).
  bool Holds(uid_type mid) const { return players_.count(mid) != 0; }

  void set_server_status(int status) { server_status_ = status; }
  void set_change_room_result(int result) { change_room_result_ = result; }
  // A robot-schedule period [begin, end) of the room key.
  void AddRobotPeriod(const std::string& key, time_t begin, time_t end) {
    schedule_[key].emplace_back(begin, end);
  }

  // What the rooms asked.
  std::vector<RoomInterface*> freed_rooms;
  std::vector<RoomInterface*> creator_notices;  // NotifyCreaterRemoveRoom
  std::vector<RoomInterface*> count_notices;    // NotifyRoomPlayerCount
  std::vector<Error> errors;
  std::vector<Left> left;
  std::vector<uid_type> room_changes;  // OfficialClubChangeRoom

  // ServerCore.
  void FreeRoom(RoomInterface* room) override;
  void NotifyCreaterRemoveRoom(RoomInterface* room) override { creator_notices.push_back(room); }
  void NotifyRoomPlayerCount(RoomInterface* room) override { count_notices.push_back(room); }
  void SendErrorToClient(int uid, int code, const std::string& text) override {
    errors.push_back(Error{uid, code, text});
  }
  PlayerInterface* GetPlayer(uid_type mid) override;
  void LeaveRoom(PlayerInterface* player, bool notify, int type) override;
  int GetServerStatus() override { return server_status_; }
  int OfficialClubChangeRoom(PlayerInterface* player, int club_id, int room_id, int level) override;
  bool IsHitRobotScheduler(const std::string& key, time_t ts) override;
  PlayerInterface* PopRobot(const RoomInfo& cfg) override;

 private:
  ServerCore* previous_;
  std::map<uid_type, std::unique_ptr<FakePlayer>> players_;  // held: in the server
  std::deque<std::unique_ptr<FakePlayer>> robot_pool_;
  std::map<std::string, std::vector<std::pair<time_t, time_t>>> schedule_;
  int server_status_ = 0;
  int change_room_result_ = -1;
};

}  // namespace roomtest
