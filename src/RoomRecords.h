#pragma once
// The SQL text of the records a poker room hands to the logger service: the service-fee row
// of one player in `gold_log`, and the two end-of-session statistics (the room's `room_log`
// row marked finished, the club's daily `club_stat` counters). Each builder answers the whole
// statement, or an empty text when no statement may be sent; it never sends anything itself.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "Common/decimal_double.h"

namespace proto {
class CProtoCommonOption;
}  // namespace proto

// One service fee charged to one player, as written in `gold_log` (type 17).
struct ServiceFeeRow {
  int club_id = 0;
  int mid = 0;
  fund_type fee = 0;         // taken from the player; written negated
  fund_type after_gold = 0;  // the player's club fund in the room's club now
  fund_type game_fund = 0;   // the player's chips at the table
  int game_id = 0;
  int game_count = 0;
  int room_id = 0;
  int agent_id = 0;
  std::string rate;     // the agent's profit rate ("0.0" without an agent)
  std::string country;  // the player's country, as Redis holds it
};

// The INSERT of one fee row, every text escaped. Empty, after an ERROR line, for a negative
// fee (a fee of 0 writes no row either, silently): a row must never credit a player.
std::string ServiceFeeStatement(const ServiceFeeRow& row);

// The rate text of a fee row: "0.0" for a player without an agent (agent id below 1), "1.0"
// for one with an agent when `hundred_banker` (the hundred-player room's banker fee), else
// his agent's profit rate.
std::string ServiceFeeRate(int agent_id, bool hundred_banker, const std::string& profit_rate);

// A hand's losers: player id -> (what he lost, negative; his chips after the hand).
using LoserLosses = std::map<int, std::pair<fund_type, fund_type>>;

// Splits `total_fee` (the losers' half of the hand's fees) among the losers in proportion to
// their losses at half the room's fee percent `cost_rate`, each share cut to tenths; the
// rounding remainder then goes to (or, when negative, comes from) the largest share, the
// highest id among equal ones, until the shares add up to the total. A share never goes
// below 0; the correction stops when no share is left to take from, and after 100 passes.
// Losers whose share would be negative get none.
std::map<int, fund_type> SplitLoserFee(const LoserLosses& losers, fund_type total_fee,
                                       int cost_rate);

// Who paid the room cards of a room, choosing the club_stat columns: 2 when the club
// president paid (pay type 3), else 3 when the room was created for somebody else, else 1.
int ClubStatPayerKind(const proto::CProtoCommonOption& options);

// The club's daily counters: one more room and `cards` more room cards under the columns of
// `payer_kind` (1 to 3). Empty, after an ERROR line, when `app_db` is not a plain database
// name or the payer kind is unknown.
std::string ClubStatStatement(const std::string& app_db, int payer_kind, int club_id, int cards);

// Marks the room's `room_log` row of the session finished (status 2). Empty, after an ERROR
// line, when `play_log_db` is not a plain database name (for instance unconfigured).
std::string RoomLogFinishedStatement(const std::string& play_log_db, int64_t desk_guid,
                                     int room_id);
