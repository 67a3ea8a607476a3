/*
 * Builds the key of a room's kind, rotates the dealer seat and fetches a recorded hand for replay.
 * LoadRandomRobotGame drives the parsers: it picks an id, reads that row, splits its text columns
 * into cards and steps, and lets RecordFitsTable judge the result. The parsers append to their
 * output, so it has to be cleared before a load. A hand that fails on the way is wiped, so the
 * caller gets a complete hand or an empty one.
 */
#include "src/RobotGameRecord.h"

#include <set>

#include "Common/func_log.h"
#include "Common/game_client.pb.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "poker/CardFactory.h"
#include "poker/RandomSource.h"
#include "src/RoomLimits.h"

namespace {

constexpr int kHoldem = 23;
constexpr int kOmaha = 24;
constexpr size_t kBoardCards = 5;

}  // namespace

std::string RoomCfgKey(const proto::CProtoPlayType& options) {
  const int game_id = options.m_comm().m_gameid();
  // Other games may carry no meaningful blind, so their key gets a fixed 0.0 in that place.
  const bool blinds = game_id == kHoldem || game_id == kOmaha;
  decimal_double small_blind(blinds ? RoomLimits::ParseAmount(options.m_dezhou().m_small_blind())
                                    : 0);
  decimal_double base_score(RoomLimits::ParseAmount(options.m_comm().m_basescore()));
  return std::to_string(game_id) + "_" + std::to_string(options.m_comm().m_playercount()) + "_" +
         small_blind.str(1) + "_" + base_score.str(1);
}

int NextDealerSeat(int last_dealer, int player_count) {
  if (player_count <= 0) return 0;
  // The last seat needs its own case, since the remainder would turn it into 0. With six players,
  // 5 is followed by 6, and 6 by 7 % 6 = 1.
  return last_dealer + 1 == player_count ? player_count : (last_dealer + 1) % player_count;
}

bool ParseCardsFromCfg(const std::string& text, Cards& out) {
  std::vector<std::string> names;
  SPLITSTR(text, names, '_');
  for (const std::string& name : names) {
    CardPtr card = CardFactory::MakePokerCard(name);
    if (!card) return false;
    out.push_back(card);
  }
  return true;
}

bool ParseRobotHoldCardsFromCfg(const std::string& text, std::vector<Cards>& out) {
  std::vector<std::string> groups;
  SPLITSTR(text, groups, ',');
  for (const std::string& group : groups) {
    // The group is added before it is parsed, so a bad card leaves a partly filled group at the
    // end of `out`.
    out.emplace_back();
    if (!ParseCardsFromCfg(group, out.back())) return false;
  }
  return true;
}

void ParseRobotStepsFromCfg(const std::string& text, std::map<int, std::vector<int>>& out) {
  std::vector<std::string> entries;
  SPLITSTR(text, entries, ',');
  for (const std::string& entry : entries) {
    std::vector<std::string> parts;
    SPLITSTR(entry, parts, '_');
    if (parts.size() != 2) continue;
    // The first entry of a seat creates its list; later ones append, which keeps the seat's
    // actions in text order.
    out[STOI(parts[0])].push_back(STOI(parts[1]));
  }
}

bool RecordFitsTable(const OffiRobotGameCfg& record, int game_id, int player_count) {
  const size_t hole_cards = game_id == kOmaha ? 4 : 2;
  // The sign is tested before the cast, which would turn a negative count into a huge size.
  if (player_count <= 0 || record.hold_cards.size() != static_cast<size_t>(player_count) ||
      record.center_cards.size() > kBoardCards) {
    return false;
  }
  // One set spans the hands and the board, so a card dealt to a player and repeated on the board
  // is refused too. Names are compared because two card objects can stand for the same card.
  std::set<std::string> seen;
  for (const Cards& group : record.hold_cards) {
    if (group.size() != hole_cards) return false;
    for (const CardPtr& card : group) {
      if (!seen.insert(card->getName()).second) return false;
    }
  }
  for (const CardPtr& card : record.center_cards) {
    if (!seen.insert(card->getName()).second) return false;
  }
  return true;
}

int LoadRandomRobotGame(const std::string& room_key, int game_id, int player_count, int dealer,
                        RandomSource& random, OffiRobotGameCfg* out) {
  out->Clear();
  DataLayer* db = DataLayer::getInstance();
  // Blind and base score are left open: for hold'em with six players the pattern is "23_6_%",
  // which matches hands recorded at different stakes.
  const std::string pattern = std::to_string(game_id) + "_" + std::to_string(player_count) + "_%";
  const std::string sql =
      "select `id` from `game_bramel_log`.`texas_game_steps_log` where `room_key` like '" +
      pattern + "' and `dealer` = " + std::to_string(dealer);
  std::shared_ptr<IQueryResult> ids = db->Query(sql);
  if (ids == nullptr || ids->RowCount() == 0) {
    FLOG_AS(ERROR, "GetRandomRobotGameCfg")
        << "GetRandomRobotGameCfg failed! room_key:" << room_key << ",sql:" << sql;
    return -1;
  }
  // The empty result was ruled out above, so the random draw has at least one row to choose from.
  const int id = static_cast<int>(
      ids->GetItemLong(random.Uniform(static_cast<uint32_t>(ids->RowCount())), "id"));

  std::shared_ptr<IQueryResult> row = db->Query(Sprintf(
      "select `room_key`,`dealer`,`hold_cards`,`center_cards`,`seat_steps` from "
      "`game_bramel_log`.`texas_game_steps_log` where `id` = %d;",
      id));
  // The row can vanish between the two queries, so the second result is checked as well.
  if (row == nullptr || row->RowCount() == 0) {
    FLOG_AS(ERROR, "GetRandomRobotGameCfg")
        << "recorded hand missing, db_id:" << id << ",room_key:" << room_key;
    return -1;
  }
  const std::string steps = row->GetItemString(0, "seat_steps");
  const std::string hold_cards = row->GetItemString(0, "hold_cards");
  const std::string center_cards = row->GetItemString(0, "center_cards");
  out->id = id;
  out->dealer = static_cast<int>(row->GetItemLong(0, "dealer"));
  // The board is not parsed once the hole cards have failed.
  bool parsed = ParseRobotHoldCardsFromCfg(hold_cards, out->hold_cards) &&
                ParseCardsFromCfg(center_cards, out->center_cards);
  ParseRobotStepsFromCfg(steps, out->seat_steps);
  // Logged before the check below, so a refused record still leaves its raw text in the log.
  FLOG_AS(INFO, "GetRandomRobotGameCfg")
      << "db_id:" << id << ",room_key:" << room_key << ",steps:" << steps
      << ",hold_cards:" << hold_cards << ",center_cards:" << center_cards
      << ",dealer:" << out->dealer;
  if (!parsed || !RecordFitsTable(*out, game_id, player_count)) {
    FLOG_AS(ERROR, "GetRandomRobotGameCfg")
        << "recorded hand does not fit the table, db_id:" << id << ",room_key:" << room_key
        << ",players:" << player_count;
    out->Clear();
    return -1;
  }
  return 0;
}
