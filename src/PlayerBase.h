#pragma once
// The part of every player that needs nothing but its id, kind, seat and room: identity,
// seat, room, the profile record, the friend list loaded on first use, the day's counters
// and the connected flag. Player derives from it, and Robot from Player.

#include <ctime>
#include <functional>
#include <set>
#include <string>

#include "protocol/PlayerData.pb.h"
#include "src/PlayerInterface.h"
#include "vantor2/delay_loader.h"

class PlayerBase : public PlayerInterface {
 public:
  // Seconds since the epoch; the source of "now" for every date the player works out.
  using WallClock = std::function<time_t()>;

  PlayerBase(uid_type uid, int32_t type);
  ~PlayerBase() override;

  // Replaces the wall clock (the system's by default); for tests that move the date.
  void SetWallClock(WallClock clock) { clock_ = std::move(clock); }

  void SitDown(int32_t seat) override { seat_ = seat; }
  void SitUp() override { seat_ = 0; }
  int32_t GetSeat() override { return seat_; }
  void SetRoomObject(RoomInterface* room) override { roomobject_ = room; }
  uid_type GetUID() override { return uid_; }
  RoomInterface* GetRoomObject() override { return roomobject_; }
  PlayerBaseInfo& getRoleInfo() override { return roleinfo_; }
  // Loads the friends and poker friends on the first call; throws std::runtime_error if that
  // load fails (it never does: an empty list counts as loaded).
  std::set<uid_type>& GetFriend() override { return *friends_; }
  int32_t GetType() override { return type_; }
  const std::string& GetLoginAddr() override { return login_ip_; }
  // Today's counters; every counter is cleared first when the local date changed since the
  // last call (any date: another day of the month, month or year).
  PlayerData& GetPlayerData() override;
  void SetConnectStatus(bool connect) override { connect_ = connect; }
  bool GetConnectStatus() override { return connect_; }
  void SetPoints(int32_t points) override { points_ = points; }
  int32_t GetPoints() override { return points_; }

  // The local date of `when` as yyyymmdd, the form `PlayerData.yday` keeps.
  static uint32_t LocalDate(time_t when);

 protected:
  time_t Now() const { return clock_(); }

  uid_type uid_;
  int32_t type_;
  int32_t seat_ = 0;
  RoomInterface* roomobject_ = nullptr;  // not owned
  int32_t win_rank_ = 0;
  int32_t riches_rank_ = 0;
  PlayerBaseInfo roleinfo_;

 private:
  // Fills `friends` from the data layer's friend and poker-friend lists; always true.
  static bool LoadFriends(uid_type mid, std::set<uid_type>* friends);

  vantor2::DelayLoader<std::set<uid_type>> friends_;
  PlayerData today_data_;
  std::string login_ip_;  // nothing sets it
  int32_t points_ = 0;
  bool connect_ = false;
  WallClock clock_;
};
