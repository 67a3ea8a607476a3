#pragma once
// The hold'em session: a club's creator opens a club-fund table, two members buy in with his
// approval and play two hands heads-up (a raise that the other folds to, then an all-in that
// is called and run out to a showdown), then both stand up and leave before a third hand.
// Every request and every packet to the three players is printed as it goes; what the players
// were shown is kept, so that a test can check the money and the cards against it.

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace standin {

class ScriptedClient;
class StandInGateway;

// The club and the three members of it who play the session; all three hold club fund there.
struct HoldemPlayers {
  int club = 0;
  int creator = 0;  // C: opens the room, approves the buy-ins, starts it, collects the fees
  int a = 0;        // approved first: seat 1, the first hand's dealer
  int b = 0;        // seat 2
  std::string room_name = "heads-up";  // the name C gives the room
};

// The table of the session: 9 seats, small blind 1, no ante, a 5 % fee, game time 60 minutes,
// buy-ins of 200 to 400 approved by the creator, no insurance.
constexpr int kHoldemSeats = 9;
constexpr int kHoldemFeeRate = 5;
constexpr int kHoldemBuyIn = 200;

// One view of the cards a player received (5218): the hand it belongs to (1 for the first
// hand the player saw dealt), the seat it shows and its hole cards by name.
struct HoldemCardView {
  int hand = 0;
  int seat = 0;
  std::vector<std::string> hole;
};

// What the players of a session were shown.
struct HoldemGame {
  int room = 0;  // the room number; 0 until the room is open
  // Seat number -> stack, as text: when the second hand began (before its blinds), and as
  // its result (5210) reported them.
  std::map<int, std::string> stacks_after_first;
  std::map<int, std::string> stacks_after_second;
  // The second hand's showdown: seat -> hole cards shown (5259), and the board.
  std::map<int, std::vector<std::string>> shown;
  std::vector<std::string> board;
  // Player id -> every card view he received, in arrival order.
  std::map<int, std::vector<HoldemCardView>> views;
  // The first step that did not go as scripted; empty when every step did.
  std::string failure;

  bool ok() const { return failure.empty(); }
};

// The session's steps, for a caller that plays only part of it (a test that stops the server
// in the middle of a hand). Each step prints what it sends and receives through the client,
// returns false when something did not come as scripted (game().failure then says what), and
// runs only when every step before it succeeded. It goes by the packets its client saw
// (ScriptedClient::Packets), so that a later session on the same gateway plays anew.
class HoldemSession {
 public:
  // Neither `client` nor what it refers to is owned; both must outlive the session.
  HoldemSession(ScriptedClient& client, const HoldemPlayers& players);

  // The three log in; C opens the room; A and B look it up by its number, join it and apply
  // for the buy-in; C approves A's first, then B's, which seats them at seats 1 and 2.
  bool OpenAndSeat();
  // C starts the room; the first hand is dealt and A, its dealer, is offered the first turn.
  bool Start();
  // A raises to 10 and B folds.
  bool PlayFirstHand();
  // The second hand is dealt and B, its dealer and small blind, is offered the first turn.
  bool AwaitSecondHand();
  // B goes all in; A calls; the board runs out to the showdown and the result.
  bool PlaySecondHand();
  // A and B stand up and leave the room.
  bool StandUpAndLeave();

  // What was shown so far; the card views are gathered when asked for.
  const HoldemGame& game();

 private:
  // Prints the title of a step; false, printing nothing, when an earlier step failed.
  bool Begin(const std::string& title);
  // Prints what arrived for the three players since it was last printed.
  void PrintAll();
  // Records the failed step (the first one only) and prints it; false.
  bool Fail(const std::string& what);
  // Waits until `mid` has received `count` packets of `cmd` in all; Fail(`what`) when not.
  bool Await(int mid, int cmd, size_t count, const std::string& what);

  ScriptedClient& client_;
  const HoldemPlayers players_;
  HoldemGame game_;
};

// Waits (at most 60 s) for a game server to register at `gateway`, then plays the whole
// session with `players`, printing to `out`; the game as shown to them.
HoldemGame PlayHoldemSession(StandInGateway& gateway, const HoldemPlayers& players,
                             std::ostream& out);

}  // namespace standin
