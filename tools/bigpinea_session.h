#pragma once
// A whole Big Pineapple game through a stand-in gateway, for a person to follow and for the
// end-to-end test that checks its money and records: the club's creator opens a two-seat
// club-fund table (base 1, buy-ins of 100 to 200, fee rate 5) that needs his approval, two
// members join, apply for 100 each, are approved, take their seats and get ready, and the
// creator starts. The members then place every deal by one fixed legal rule: the cards in
// dealt order, each into the first row with room from the back row up, keeping two of the
// three cards of a later street (the last one is discarded) and thirteen of a fantasy deal.
// After the planned hands, and any fantasy hand they earned, both stand up and leave.

#include <map>
#include <ostream>
#include <vector>

#include "Common/bigpinea.pb.h"

namespace standin {

class ScriptedClient;
class StandInGateway;

// The people of the game: the club, its creator (who opens the table and approves the
// buy-ins but does not play) and the two members who play.
struct BigPineaPlayers {
  int club = 0;
  int creator = 0;
  int a = 0;
  int b = 0;
};

// One hand as the room told it.
struct BigPineaHand {
  proto_bigpinea::CProtoNotifyStartGameBP start;  // 5601: dealer and every stack at the start
  proto_bigpinea::CProtoNotifyEndShowCardBP end;  // 5607: every seat's rows, discards, fantasy
  proto_bigpinea::CProtoNotifyCalScoreBP score;   // 5618: every seat's result and stack
  // The deals (5611) and the private confirmations of placements (5605) each person
  // received during the hand, by player id (the creator watches: he gets deals too).
  std::map<int, std::vector<proto_bigpinea::CProtoRspShowCardBP>> deals;
  std::map<int, std::vector<proto_bigpinea::CProtoRspShowCardBP>> confirmations;
};

// What happened in the game.
struct BigPineaGame {
  int room_id = 0;                  // the desk number the creator got
  std::map<int, int> seats;         // player id -> seat, as seated
  std::vector<BigPineaHand> hands;  // every hand started, in order
  bool left = false;                // both players stood up and left after the last hand
  bool played = false;              // the hands planned were played to their results
  std::vector<int> unparsed;        // commands of the hands' notices that did not parse strictly
};

// Opens the table and starts its first hand, as described above, writing every request and
// reply to the client's stream; the room and the seats go into *game. False (with the reason
// printed) when a step was refused or not answered in time. The server must be registered.
bool OpenBigPineaTable(ScriptedClient& client, const BigPineaPlayers& players, BigPineaGame* game);

// How the game is played.
struct BigPineaPlan {
  int hands = 1;     // hands to play (more while a fantasy hand is owed, fewer when a player is
                     // left with too few chips to go on)
  bool leave = true;  // both players stand up and leave after them; else the game stops at the
                      // last hand's result with both seated
  int top_up = 0;     // what player a tops his seat up by during the first hand (applied for on
                      // his first turn, approved by the creator); 0: no top-up
};

// Waits for a game server to register at `gateway`, then plays the game as `plan` says: the
// table opened, the hands played, both players stood up and gone (with plan.leave). Every
// request and every packet to the three people is written to `out`. What happened comes back
// whether or not the game got through; `played` tells that the hands were played as planned,
// `left` that the players then left.
BigPineaGame PlayBigPineaGame(StandInGateway& gateway, const BigPineaPlayers& players,
                              const BigPineaPlan& plan, std::ostream& out);
// The whole game of `hands` hands, leaving after them.
BigPineaGame PlayBigPineaGame(StandInGateway& gateway, const BigPineaPlayers& players, int hands,
                              std::ostream& out);

}  // namespace standin
