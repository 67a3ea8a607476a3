#pragma once
// How each room kind's table is brought under way before an input's requests arrive, through
// the same dispatch and by the same requests as real clients send: player 0 opens a club
// table, players 1 to 3 join, buy in with his approval and sit, and a hand or round is
// started. Players 4 and 5 stay out of the room, so that requests of players who are
// elsewhere or nowhere are tried too. The input chooses the table's options.

#include <cstdint>
#include <string>

#include "Common/game_client.pb.h"

namespace dispatchfuzz {

class World;

// What an input chooses of a table: the bits 3 to 7 of its kind byte for the table the run
// opens (options 0 to 4), a shaped choice for a table a request creates (all of them).
struct TableChoice {
  bool insurance = false;   // hold'em and Omaha: all-in insurance is sold; the lottery: the
                            // operator's fixed cards are dealt (LotteryFixedCards); Big
                            // Pineapple: a base score of 2, at which seats run low enough
                            // to be held
  bool fee = false;         // a 5 % service fee for the creator
  bool short_game = false;  // a game time of one minute (else a day): the table ends soon
  bool gold = false;        // the table plays for gold instead of club fund
  bool open_seats = false;  // buy-ins need no approval
  bool ante = false;        // hold'em and Omaha: every seat in a hand posts an ante of 1
};

TableChoice TableChoiceOf(int bits);

// The lottery's setting of fixed cards ("faces;suits") for a run of `choice` and `seed`: empty
// (cards at random) unless the choice asks for them, else one of texts well-formed and not
// (too few or many cards, a card twice or out of range, no number), as the seed picks.
std::string LotteryFixedCards(const TableChoice& choice, uint32_t seed);

// The creation request (command 20) of a club table of `play_type` as `choice` says.
proto::CProtoReqCreateCsRoom Creation(int play_type, const TableChoice& choice);

// Opens the world's table and starts its play (the lottery's room opens by itself).
void OpenTables(World& world, const TableChoice& choice);

}  // namespace dispatchfuzz
