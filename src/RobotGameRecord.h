#pragma once
// The recorded hands that the robot games of official club rooms replay: the room key that
// names a room's kind in the robot schedule, the dealer rotation, and the loading and parsing
// of a recorded hand from `game_bramel_log`.`texas_game_steps_log`.
//
// Text forms of a record: a card is its two-letter name ("As"); `center_cards` joins cards
// with "_" ("Ah_Kd_7c_2s_9h"); `hold_cards` joins one group per player with "," and the cards
// of a group with "_" ("As_Kd,Qh_Jc"); `seat_steps` joins "<seat>_<action>" entries with ","
// ("1_3,2_1,1_5": seat 1 plays 3 then 5, seat 2 plays 1).

#include <map>
#include <string>
#include <vector>

#include "poker/CardInterface.h"

class RandomSource;
namespace proto {
class CProtoPlayType;
}  // namespace proto

// One recorded hand, ready to deal.
struct OffiRobotGameCfg {
  int id = 0;      // the record's id
  int dealer = 0;  // the dealer seat of the record
  std::string room_key;
  std::vector<Cards> hold_cards;  // one group per player, in seat order
  Cards center_cards;             // the board in dealing order
  std::map<int, std::vector<int>> seat_steps;  // seat -> action codes in order

  void Clear() { *this = OffiRobotGameCfg(); }
};

// "<game>_<players>_<small blind>_<base score>", both amounts with one decimal (a text that
// does not start with a number counts as 0); the small blind is 0.0 except in hold'em (23)
// and Omaha (24). A six-seat hold'em room with blind 1 and base score 0 gives "23_6_1.0_0.0".
std::string RoomCfgKey(const proto::CProtoPlayType& options);

// The dealer seat of the next hand: seats 1 to `player_count` in turn (0 and the last seat are
// followed by seat 1). 0 when `player_count` is not above 0.
int NextDealerSeat(int last_dealer, int player_count);

// Append the parsed pieces to `out`. False when a card name is not a card (an empty name
// between two "_" included); `out` then holds the cards parsed so far. A separator at the end
// adds no piece; two "," in a row give an empty group.
bool ParseCardsFromCfg(const std::string& text, Cards& out);
bool ParseRobotHoldCardsFromCfg(const std::string& text, std::vector<Cards>& out);
// Entries that are not exactly "<seat>_<action>" are skipped; a part that is no number
// counts as 0.
void ParseRobotStepsFromCfg(const std::string& text, std::map<int, std::vector<int>>& out);

// Whether `record` can be dealt at a table of `player_count` players of game `game_id`: one
// hole-card group per player, each of the game's size (4 in Omaha, else 2), at most five
// board cards, and no card twice.
bool RecordFitsTable(const OffiRobotGameCfg& record, int game_id, int player_count);

// Picks one of the recorded hands of the room's game and player count with the dealer seat
// `dealer` at random (`random`), loads and parses it into `out` (cleared first) and checks
// that it fits the table. 0 when `out` holds a hand to deal; -1, after an ERROR line naming
// `room_key`, when there is none, it is missing, or it does not parse or fit (`out` is then
// cleared). Reads the database through the data layer.
int LoadRandomRobotGame(const std::string& room_key, int game_id, int player_count, int dealer,
                        RandomSource& random, OffiRobotGameCfg* out);
