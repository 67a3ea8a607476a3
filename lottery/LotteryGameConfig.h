#pragma once
// The lottery's game settings (one row of lottery_game_config) and the lottery values of the
// application configuration file.

#include <string>

#include "Common/decimal_double.h"

class Configure;
class DataLayer;

struct LotteryGameConfig {
  fund_type up_dealer_gold = 1000;   // chips needed to join the banker queue and take the bank
  fund_type down_dealer_gold = 100;  // a banker below this leaves the bank
  int dealer_max_game = 10;          // rounds a banker holds the bank
  int dealer_interval = 300;
  int interval = 15;             // seconds of each betting window
  fund_type max_bet_gold = 500;  // one player's total stake cap in a round

  // Reads the first row of lottery_game_config through `db` into this object. A failed or
  // empty read, a window below 1 s or an amount not above 0 (or not finite) keeps every value
  // as it was, with an ERROR line; false then. Logs the cap at INFO either way.
  bool Load(DataLayer& db);
};

// The <lottery> and <DB> values of the application configuration; absent ones stay 0 or empty.
struct LotteryCfgReader {
  int is_lottery_ = 0;       // lottery/type: 1 routes the lottery commands to the service
  std::string game_db_;      // DB/game_db
  std::string game_log_db_;  // DB/play_log_db
  std::string app_log_db_;   // DB/app_log_db
  int use_debug_cards_ = 0;  // lottery/use_debug_cards: an operator's test switch
  std::string debug_cards_;  // lottery/debug_cards: "faces;suits", never logged

  void LoadCfg(const Configure& cfg);
};
