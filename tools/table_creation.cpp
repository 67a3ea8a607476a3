/*
 * Builds the protobuf message that opens a table, copying the caller's choices into its common and
 * hold'em option blocks and fixing the rest.
 */
#include "tools/table_creation.h"

#include "tools/scripted_client.h"

namespace standin {

proto::CProtoReqCreateCsRoom TableCreationRequest(const TableCreation& table) {
  proto::CProtoReqCreateCsRoom create;
  proto::CProtoCommonOption* comm = create.mutable_m_playtype()->mutable_m_comm();
  // A required field counts as missing until its setter runs, so even false and zero are set
  // explicitly.
  comm->set_create_for_other(false);
  comm->set_m_roundcount(0);
  comm->set_m_aa(false);
  comm->set_m_basescore(table.base_score);
  comm->set_m_playercount(table.seats);
  comm->set_m_gameid(table.play_type);
  comm->set_m_club_id(table.club);
  comm->set_m_club_type(0);
  comm->set_m_cost_rate(table.fee_rate);
  proto::CProtoDeZhouOption* options = create.mutable_m_playtype()->mutable_m_dezhou();
  options->set_m_room_name(table.name);
  options->set_m_small_blind("1");
  options->set_m_game_time(table.game_minutes);
  // Multiples scale the 200 minimum buy-in: the default max_multiple of 2 allows 200 to 400.
  options->set_m_min_multiple(1);
  options->set_m_max_multiple(table.max_multiple);
  options->set_m_allow_enter(table.approval);
  options->set_m_insurance(false);
  options->set_m_gold_type(0);  // the club's funds
  FillClientVersion(create.mutable_m_clientversion());
  return create;
}

}  // namespace standin
