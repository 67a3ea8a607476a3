#pragma once
// The request a client sends to open a club-fund table, as the scripted sessions and the load
// benchmark send it for every game.

#include <string>

#include "Common/game_client.pb.h"

namespace standin {

// What the scripts choose of a club-fund table. Small blind 1, no insurance, the club's own
// funds always; buy-ins range from 100 big blinds (200) to max_multiple times that.
struct TableCreation {
  int play_type = 23;  // hold'em
  int club = 0;
  int seats = 9;
  std::string base_score = "0";  // the point value of games that score by points
  int fee_rate = 5;              // percent of each winner's net
  std::string name = "table";
  int game_minutes = 60;
  float max_multiple = 2;
  bool approval = true;  // the creator approves every buy-in
};

// The creation request (command 20) of `table`, complete: every required field of the
// table options is set, or the request does not parse.
proto::CProtoReqCreateCsRoom TableCreationRequest(const TableCreation& table);

}  // namespace standin
