#pragma once
// The fuzzed server: the real game manager with its room manager and a pool of real rooms of
// one kind (or, for the lottery, the real lottery service with its room), real players loaded
// from this process's database, the harness's ledger as the players' accounts and a manual
// clock that only the input moves. What the server sends to clients and to the logger service
// is dropped. One world serves one input.

#include <boost/asio/io_service.hpp>
#include <memory>
#include <string>

#include "fuzz_site.h"
#include "harness/ledger.h"
#include "harness/manual_room_clock.h"

namespace google::protobuf {
class Message;
}
class AccountStore;
class GameMgr;
class LotteryMgr;

namespace dispatchfuzz {

constexpr int kHoldem = 23;
constexpr int kOmaha = 24;
constexpr int kBigPineapple = 25;
constexpr int kHundred = 26;
constexpr int kLottery = 27;

// The room kind of an input's kind byte; the environment variable VANTOR_FUZZ_PLAY_TYPE
// (23 .. 27), when set, fixes it for a whole run.
int KindOfInput(int kind_choice);

class World {
 public:
  // Starts a server of `play_type` (FuzzSite must be ready); the players hold their starting
  // funds and gold, no room is open yet.
  explicit World(int play_type);
  // Frees the players and rooms, then the lottery, and puts the previous accounts back.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  int play_type() const { return play_type_; }
  static int Mid(int player) { return kFirstMid + player; }

  // A client request of `player` as the gateway delivers it: `body` as the message block.
  void Deliver(int player, int cmd, const std::string& body);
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
  // True once a room was open whose players' money may leave or enter the table other than
  // through a player's account: a table that takes a fee (which may be credited to nobody) or
  // sells insurance, a banker game or the lottery. Noted at every request and timer step.
  bool HouseSeen() const { return house_seen_; }

  roomtest::Ledger& ledger() { return ledger_; }
  GameMgr& game() { return *game_; }
  LotteryMgr* lottery() { return lottery_.get(); }

 private:
  // The room numbers this server draws, and the reservations of them a crashed or killed
  // process left.
  static int DrawRoomNumber();
  static void ReleaseRoomNumbers();
  // Notes whether an open room lets the house into the game.
  void NoteHouse();

  const int play_type_;
  boost::asio::io_service ios_;
  roomtest::ManualRoomClock clock_;
  roomtest::Ledger ledger_;
  AccountStore* previous_store_ = nullptr;
  std::unique_ptr<LotteryMgr> lottery_;
  std::unique_ptr<GameMgr> game_;
  bool house_seen_ = false;
};

}  // namespace dispatchfuzz
