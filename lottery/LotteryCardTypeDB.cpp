/*
 * Reads the two odds tables from the database into maps and answers lookups from memory. Each load
 * fills a local map and swaps it in only once it is complete, so an error halfway leaves the old
 * table in use. Ratios are read only after the card types have loaded.
 */
#include "lottery/LotteryCardTypeDB.h"

#include <exception>
#include <utility>
#include <vector>

#include "Common/func_log.h"
#include "db/DataLayer.h"

namespace {

// Keys are two card names around a comma: "As,Kd".
bool IsStartKey(const std::string& key) { return key.size() == 5 && key[2] == ','; }

// "As,Kd" gives "Kd,As". Call it only for keys that pass IsStartKey: substr(3, 2) throws on a key
// shorter than three characters.
std::string ReversedKey(const std::string& key) {
  return key.substr(3, 2) + "," + key.substr(0, 2);
}

}  // namespace

void LotteryCardTypeDB::Load(DataLayer& db) {
  if (LoadCardTypes(db)) LoadOddsRatios(db);
}

bool LotteryCardTypeDB::LoadCardTypes(DataLayer& db) {
  static const std::string sql = "SELECT * FROM lottery_card_type;";
  std::shared_ptr<IQueryResult> rows = db.Query(sql);
  if (rows == nullptr || rows->RowCount() == 0) {
    FLOG_AS(ERROR, "Load") << "read lottery_card_type failed,sql:" << sql;
    return false;
  }
  std::map<std::string, TypeRows> cardtypes;
  try {
    for (size_t i = 0; i < rows->RowCount(); ++i) {
      LotteryCardType row;
      row.key = rows->GetItemString(i, "key");
      row.cardtype = static_cast<int>(rows->GetItemLong(i, "cardtype"));
      row.count = static_cast<int>(rows->GetItemLong(i, "count"));
      row.sumcount = static_cast<int>(rows->GetItemLong(i, "sum_count"));
      cardtypes[row.key][row.cardtype] = row;
    }
  } catch (const std::exception& e) {
    FLOG_AS(ERROR, "Load") << "read lottery_card_type failed,sql:" << sql << ",error:" << e.what();
    return false;
  }
  // Collect first, then store: with both As,Kd and Kd,As filed, each ends up answering
  // with the other's rows, whatever the map order.
  std::vector<std::pair<std::string, TypeRows>> reversed;
  for (const auto& [key, types] : cardtypes) {
    if (IsStartKey(key)) {
      // The rows are copied unchanged, so those filed under Kd,As still carry As,Kd in their key
      // field.
      reversed.emplace_back(ReversedKey(key), types);
    } else {
      // The odd key stays in the table under its own spelling; only the reversed entry is left
      // out.
      FLOG_AS(ERROR, "Load") << "lottery_card_type.key:" << key << " is no start, not reversed";
    }
  }
  for (auto& [key, types] : reversed) cardtypes[key] = std::move(types);
  lottery_cardtypes_.swap(cardtypes);
  // Counts both spellings: a single start read as As,Kd gives 2.
  FLOG_AS(INFO, "Load") << "load_lottery_cardtypes:" << lottery_cardtypes_.size();
  return true;
}

void LotteryCardTypeDB::LoadOddsRatios(DataLayer& db) {
  static const std::string sql = "SELECT * FROM lottery_odds_ratio;";
  std::shared_ptr<IQueryResult> rows = db.Query(sql);
  if (rows == nullptr || rows->RowCount() == 0) {
    FLOG_AS(ERROR, "Load") << sql;
    return;
  }
  std::map<int, std::map<int, int>> ratios;
  try {
    for (size_t i = 0; i < rows->RowCount(); ++i) {
      const int mid = static_cast<int>(rows->GetItemLong(i, "mid"));
      const int cardtype = static_cast<int>(rows->GetItemLong(i, "cardtype"));
      const int ratio = static_cast<int>(rows->GetItemLong(i, "ratio"));
      ratios[mid][cardtype] = ratio;
      FLOG_AS(INFO, "Load") << "mid:" << mid << ",cardtype:" << cardtype << ",ratio:" << ratio;
    }
  } catch (const std::exception& e) {
    FLOG_AS(ERROR, "Load") << sql << ",error:" << e.what();
    return;
  }
  // Has to come before the swap, while odds_ratio_ still holds the previous table. Without the
  // carried-over rows, a banker with no rows of its own would get ratio 0 for every type.
  auto defaults = odds_ratio_.find(0);
  if (ratios.count(0) == 0 && defaults != odds_ratio_.end() && !defaults->second.empty()) {
    ratios[0] = defaults->second;
  }
  for (const auto& [mid, types] : ratios) {
    if (types.size() != 10)
      FLOG_AS(ERROR, "Load") << "lottery_odds_ratio.mid:" << mid << " data error";
  }
  odds_ratio_.swap(ratios);
  FLOG_AS(INFO, "Load") << "load_lottery_odds_ratio end";
}

const LotteryCardTypeDB::TypeRows& LotteryCardTypeDB::FindCardType(const std::string& key) const {
  auto found = lottery_cardtypes_.find(key);
  if (found == lottery_cardtypes_.end()) {
    FLOG(ERROR) << "lottery_card_type.key:" << key << " not exist";
    // A member rather than a local, because the caller receives a reference.
    return tmp_;
  }
  return found->second;
}

int LotteryCardTypeDB::GetOddsRatio(int cardtype, int mid) const {
  auto rows = odds_ratio_.find(mid);
  // The fallback is per banker, not per type: if banker 7 has a row for type 2 only, type 3 gives
  // 0 for it even when banker 0 has a ratio for type 3.
  if (rows == odds_ratio_.end()) rows = odds_ratio_.find(0);
  if (rows == odds_ratio_.end()) return 0;
  auto ratio = rows->second.find(cardtype);
  return ratio == rows->second.end() ? 0 : ratio->second;
}

int LotteryCardTypeDB::GetOfficialClubID(DataLayer& db) const {
  // The query sets no order, so with several such clubs the database decides which comes first.
  static const std::string sql = "SELECT `club_id` FROM `club` where `club_type` = 1;";
  std::shared_ptr<IQueryResult> rows = db.Query(sql);
  if (rows == nullptr || rows->RowCount() == 0) {
    FLOG(ERROR) << "sql:" << sql;
    return 0;
  }
  return static_cast<int>(rows->GetItemLong(0, "club_id"));
}
