#pragma once
// The lottery's odds tables, read from the game database:
//  - lottery_card_type: for every start of two hole cards (key "As,Kd"), how many of the
//    boards counted (sum_count) end in each hand type (count); the pre-flop odds.
//  - lottery_odds_ratio: per banker (mid) and hand type, the share of the fair odds that
//    is paid, in ten-thousandths; banker 0 holds the defaults.
// The lottery service owns one instance, loads it at start-up and on a configuration
// reload, and hands it to the odds engine. Event-loop thread only.

#include <map>
#include <string>

class DataLayer;

// One row of lottery_card_type.
struct LotteryCardType {
  std::string key;   // the start as read: "As,Kd"
  int cardtype = 0;  // the hand type
  int count = 0;     // boards that end in this hand type
  int sumcount = 0;  // boards counted for this start (column sum_count)
  int ratio = 0;     // not filled: the ratio lives in LotteryCardTypeDB::GetOddsRatio
};

class LotteryCardTypeDB {
 public:
  // Hand type -> row, ascending.
  typedef std::map<int, LotteryCardType> TypeRows;

  // Rereads both tables through `db` (which the caller keeps alive for the call). The
  // rows of a start are also filed under the reversed key (Kd,As for As,Kd), replacing
  // what that key was read with; a later row of one key and type replaces an earlier one.
  // A failed or empty read of a table keeps what that table held before (a failed
  // lottery_card_type read skips the ratios too); a ratio table without banker-0 rows
  // keeps the previous banker-0 rows. A banker without exactly ten types is reported
  // ("lottery_odds_ratio.mid:<mid> data error") and used all the same.
  void Load(DataLayer& db);

  // The rows of a start; an empty set (and an ERROR line) for an unknown key. The
  // reference stays valid until the next Load.
  const TypeRows& FindCardType(const std::string& key) const;

  // The ratio of hand type `cardtype` for banker `mid`: from mid's rows when mid has any,
  // else from banker 0's; 0 when that set has no row for the type.
  int GetOddsRatio(int cardtype, int mid) const;

  // The club_id of the first club of club_type 1 (the official club); 0 with an ERROR
  // line when the query fails or finds none.
  int GetOfficialClubID(DataLayer& db) const;

 private:
  // False when the read failed or found nothing (logged); the tables stay unchanged.
  bool LoadCardTypes(DataLayer& db);
  void LoadOddsRatios(DataLayer& db);

  TypeRows tmp_;  // always empty: the answer for an unknown key
  std::map<std::string, TypeRows> lottery_cardtypes_;
  std::map<int, std::map<int, int>> odds_ratio_;  // mid -> (hand type -> ratio)
};
