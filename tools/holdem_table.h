#pragma once
// The request a client sends to open a club-fund hold'em table, as the scripted sessions and
// the load benchmark send it.

#include <string>

#include "Common/game_client.pb.h"

namespace standin {

// What the scripts choose of a club-fund hold'em table. Small blind 1, no ante and no
// insurance always; buy-ins range from 100 big blinds (200) to max_multiple times that.
struct HoldemTable {
  int club = 0;
  int seats = 9;
  int fee_rate = 5;  // percent of each winner's net
  std::string name = "table";
  int game_minutes = 60;
  float max_multiple = 2;
  bool approval = true;  // the creator approves every buy-in
};

// The creation request (command 20) of `table`, complete: every required field of the
// hold'em part is set, or the request does not parse.
proto::CProtoReqCreateCsRoom HoldemCreation(const HoldemTable& table);

}  // namespace standin
