#pragma once
// The fuzzed server: the real game manager with its room manager and a pool of real rooms of
// one kind (or, for the lottery, the real lottery service with its room), real players loaded
// from this process's database, the harness's ledger as the players' accounts and a manual
// clock that only the input moves. What the server sends goes to the client view. One world
// serves one input, and everything it does follows from the input: the database and Redis
// start clean, the cards and every random choice come from the input's seed (installed as the
// game's random source and the process generator), and the room numbers are drawn in order.
//
// A world with robots also has the platform's official club: its rooms open 3 s after the
// start (and are kept as the room manager keeps them), the robot schedule fills some of them
// with robots at set times of the morning, and the robots play there, answering the room after
// a thinking delay that the clock lets pass. Robots' choices and delays come from the process
// generator, seeded by the input like the rest.

#include <boost/asio/io_service.hpp>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client_view.h"
#include "fuzz_site.h"
#include "harness/ledger.h"
#include "harness/manual_room_clock.h"
#include "harness/sql_capture.h"
#include "poker/RandomSource.h"

namespace google::protobuf {
class Message;
}
class AccountStore;
class GameMgr;
class RobotMgr;
class LotteryMgr;
class PlayerInterface;
class RoomInterface;

namespace dispatchfuzz {

constexpr int kHoldem = 23;
constexpr int kOmaha = 24;
constexpr int kBigPineapple = 25;
constexpr int kHundred = 26;
constexpr int kLottery = 27;

class World {
 public:
  // Where every run's clock starts: a morning, far from midnight.
  static const time_t kStart;

  // Starts a server of `play_type` (FuzzSite must be ready) whose random draws follow `seed`;
  // the players hold their starting funds and gold, no room is open yet. A lottery server
  // deals `lottery_fixed_cards` first when it is not empty (its operator's setting). The
  // clock starts at local time `start` (Unix seconds). With `robots` (hold'em and Omaha) the
  // official club's rooms open and robots play in them.
  World(int play_type, uint32_t seed, const std::string& lottery_fixed_cards = std::string(),
        time_t start = kStart, bool robots = false);
  // Frees the players and rooms, then the lottery, and puts the previous accounts and random
  // source back.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  int play_type() const { return play_type_; }
  static int Mid(int player) { return kFirstMid + player; }

  // A client request of `player` as the gateway delivers it: `body` as the message block.
  void Deliver(int player, int cmd, const std::string& body);
  // A notice of another server: the hall's, or with `gateway` a gateway's.
  void DeliverFromServer(bool gateway, int cmd, const std::string& body);
  // The same with a message (null: an empty block).
  void Send(int player, int cmd, const google::protobuf::Message* message);
  // Moves the clock by `ms`, firing every room, manager and lottery timer as it comes due.
  void Advance(long long ms);
  // The server is stopped with the dismissal of idle rooms and the clock runs until no room
  // is open, at most `max_seconds`; true when every room closed.
  bool StopAndDrain(int max_seconds);

  // Rooms open on the server (the lottery's included).
  int OpenRooms() const;
  // The number of the first room `player` opened; 0 when he has none.
  int RoomOf(int player) const;
  // The room `player` is in (null: none), and the table the run plays at: the first room the
  // players opened that is still open (null: none is).
  RoomInterface* RoomOfPlayer(int player);
  RoomInterface* Table();
  // The player who created Table(); -1 when no table is open.
  int TableOwner();
  // The numbers of the official club's rooms open now, lowest first (none without robots).
  std::vector<int> OfficialRooms() const;
  // Records the official rooms open now, and what money each plays for.
  void NoteOfficialRooms();
  // The robot accounts of this world (their gold is in the ledger), and how many of them are
  // not back in the robot manager's idle pool now (in a room, or lost).
  const std::vector<int>& robots() const { return robot_mids_; }
  size_t RobotsOut() const;
  // Requests robots made (handed to their rooms after their thinking delay), and the official
  // rooms opened so far.
  uint64_t robot_moves() const { return robot_moves_; }
  size_t official_rooms_opened() const { return official_seen_.size(); }
  // The numbers of every official room opened so far.
  const std::set<int>& official_rooms() const { return official_seen_; }

  // The input's player `player` as the server holds him; null before he first came.
  PlayerInterface* PlayerOf(int player);
  roomtest::Ledger& ledger() { return ledger_; }
  const ClientView& view() const { return view_; }
  // Every record the server wrote, run against this process's database as the logger service
  // runs it (the log tables live there too).
  const roomtest::SqlCapture& records() const { return records_; }
  // Every room a player opened in this world, and every official room, by number: its
  // money, the club's fund (the club) or gold (0).
  const std::map<int, int>& room_money() const { return room_money_; }
  // Simulated time since the world began.
  long long elapsed_ms() const { return elapsed_ms_; }
  GameMgr& game() { return *game_; }
  LotteryMgr* lottery() { return lottery_.get(); }

 private:
  const int play_type_;
  SeededRandom random_;
  RandomSource* previous_random_ = nullptr;
  int next_room_number_ = 0;
  long long elapsed_ms_ = 0;
  RoomInterface* table_ = nullptr;  // Table(), found afresh at every call
  std::map<int, int> room_money_;
  boost::asio::io_service ios_;
  roomtest::ManualRoomClock clock_;
  roomtest::Ledger ledger_;
  ClientView view_;
  roomtest::SqlCapture records_;
  AccountStore* previous_store_ = nullptr;
  std::unique_ptr<LotteryMgr> lottery_;
  std::unique_ptr<GameMgr> game_;
  std::vector<int> robot_mids_;
  uint64_t robot_moves_ = 0;
  std::set<int> official_seen_;
  // The robot manager's own one-second alarm runs on the wall clock; nothing in this server
  // schedules a room for it, so it is left on a loop nobody runs.
  boost::asio::io_service robot_ios_;
  std::unique_ptr<RobotMgr> robot_mgr_;
};

}  // namespace dispatchfuzz
