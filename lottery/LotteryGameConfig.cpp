/*
 * Reads the game settings from the database and the lottery values from the configuration file.
 * Load treats its row as a unit: it fills a scratch object, checks it, and copies it over the
 * current settings only when everything passed. LoadCfg has no such step and writes straight into
 * its fields.
 */
#include "lottery/LotteryGameConfig.h"

#include <cmath>
#include <exception>
#include <memory>

#include "Common/func_log.h"
#include "db/DataLayer.h"
#include "vantor2/configure.h"

namespace {

// The comparison alone already rejects NaN; isfinite is there for infinity.
bool PositiveAmount(double value) { return std::isfinite(value) && value > 0; }

}  // namespace

bool LotteryGameConfig::Load(DataLayer& db) {
  static const std::string sql = "select * from `lottery_game_config` limit 1;";
  bool loaded = false;
  std::shared_ptr<IQueryResult> rows = db.Query(sql);
  if (rows != nullptr && rows->RowCount() > 0) {
    try {
      // A getter that throws midway, or a refused value, leaves only this scratch object half
      // filled; the settings in force stay as they were.
      LotteryGameConfig read;
      read.dealer_interval = static_cast<int>(rows->GetItemLong(0, "dealer_interval"));
      read.dealer_max_game = static_cast<int>(rows->GetItemLong(0, "dealer_max_game"));
      read.interval = static_cast<int>(rows->GetItemLong(0, "interval"));
      // The amounts stay plain doubles until the check, because isfinite has to see them before
      // they become fund_type.
      double up = rows->GetItemDouble(0, "up_dealer_gold");
      double down = rows->GetItemDouble(0, "down_dealer_gold");
      double cap = rows->GetItemDouble(0, "max_bet_gold");
      // A window under a second could never be timed (the queue refuses delays below 1 ms).
      if (read.interval < 1 || !PositiveAmount(up) || !PositiveAmount(down) ||
          !PositiveAmount(cap)) {
        FLOG_AS(ERROR, "LoadGameConfig")
            << "refused,interval:" << read.interval << ",up_dealer_gold:" << up
            << ",down_dealer_gold:" << down << ",max_bet_gold:" << cap;
      } else {
        read.up_dealer_gold = up;
        read.down_dealer_gold = down;
        read.max_bet_gold = cap;
        *this = read;
        loaded = true;
      }
    } catch (const std::exception& e) {
      FLOG_AS(ERROR, "LoadGameConfig") << "read failed:" << e.what();
    }
  }
  // A null or empty result is reported only here; a refused or throwing read has already logged
  // its reason, so it gives two ERROR lines.
  if (!loaded) FLOG_AS(ERROR, "LoadGameConfig") << "LoadGameConfig failed! sql:" << sql;
  // After a failed load this is the earlier cap, which remains in force.
  FLOG_AS(INFO, "LoadGameConfig") << "max_bet_gold:" << max_bet_gold.GetValue();
  return loaded;
}

void LotteryCfgReader::LoadCfg(const Configure& cfg) {
  cfg.getConfig("lottery", "type", is_lottery_);
  cfg.getConfig("DB", "game_db", game_db_);
  cfg.getConfig("DB", "play_log_db", game_log_db_);
  cfg.getConfig("DB", "app_log_db", app_log_db_);
  cfg.getConfig("lottery", "use_debug_cards", use_debug_cards_);
  cfg.getConfig("lottery", "debug_cards", debug_cards_);
  FLOG_AS(INFO, "LoadCfg") << "is_lottery_:" << is_lottery_ << ",game_db_:" << game_db_
                           << ",game_log_db_:" << game_log_db_ << ",app_log_db_:" << app_log_db_
                           << ",use_debug_cards_:" << use_debug_cards_;
}
