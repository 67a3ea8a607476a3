/*
 * Turns a HoldemTable into a creation request, with the caller's choices copied in and the rest,
 * such as the small blind and the game id, fixed here.
 */
#include "tools/holdem_table.h"

#include "tools/scripted_client.h"

namespace standin {

namespace {

constexpr int kHoldem = 23;

}  // namespace

proto::CProtoReqCreateCsRoom HoldemCreation(const HoldemTable& table) {
  proto::CProtoReqCreateCsRoom create;
  proto::CProtoCommonOption* comm = create.mutable_m_playtype()->mutable_m_comm();
  comm->set_create_for_other(false);
  comm->set_m_roundcount(0);
  comm->set_m_aa(false);
  comm->set_m_basescore("0");
  comm->set_m_playercount(table.seats);
  comm->set_m_gameid(kHoldem);
  comm->set_m_club_id(table.club);
  comm->set_m_cost_rate(table.fee_rate);
  proto::CProtoDeZhouOption* dezhou = create.mutable_m_playtype()->mutable_m_dezhou();
  dezhou->set_m_room_name(table.name);
  dezhou->set_m_small_blind("1");
  dezhou->set_m_game_time(table.game_minutes);
  dezhou->set_m_min_multiple(1);
  // The multiples scale a buy-in of 200: from 1 to the default 2 gives 200 to 400 chips.
  dezhou->set_m_max_multiple(table.max_multiple);
  dezhou->set_m_allow_enter(table.approval);
  dezhou->set_m_insurance(false);
  FillClientVersion(create.mutable_m_clientversion());
  return create;
}

}  // namespace standin
