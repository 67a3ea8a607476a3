/*
 * Turns an applied change of money into one SQL insert and passes that text on instead of running
 * it. Gold records wait for the player's country, so their text is built in a callback that
 * PlayerCountries::Send calls; card records need no country and go straight to Tracer. Both escape
 * their text values through the data layer's Escape.
 */
#include "src/AccountRecords.h"

#include "Common/Tracer.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/PlayerCountries.h"
#include "src/ServerGlobals.h"

namespace {

std::string Quoted(const std::string& text) { return DataLayer::getInstance()->Escape(text); }

}  // namespace

void WriteGoldLog(const FundChange& c, fund_type after_gold) {
  // The callback may run after this function has returned, so it holds copies of the change and
  // the fund; capturing by reference would leave it reading a dead object.
  PlayerCountries::Send(c.mid, [c, after_gold](const std::string& country) {
    return Sprintf(
        "INSERT INTO `gold_log`(`club_id`, `mid`,`change`,`after_gold`,`game_fund`,`type`,"
        "`game_id`,`game_count`,`param`, `param2`, `rate`,`country`) "
        "VALUE(%d,%d,%.1lf,%.1lf,%.1lf,%d,%d,%d,'%s','%s','%s','%s');",
        c.club_id, c.mid, c.change.GetValue(), after_gold.GetValue(), c.game_fund.GetValue(),
        c.type, c.game_id, c.game_count, Quoted(c.param).c_str(), Quoted(c.param2).c_str(),
        Quoted(c.rate).c_str(), Quoted(country).c_str());
  });
}

void WriteCardLog(const CardChange& c, int after_card) {
  if (c.full_record) {
    // CardChange carries no game id, so both forms take the process-wide g_game_id, unlike the
    // gold record.
    Tracer::getInstance()->WriteLog(Sprintf(
        "INSERT INTO `card_log`(`club_id`, `mid`, `change`, `after_card`, `game_card`, `type`, "
        "`game_id`, `game_count`, `param`, `param2`) "
        "VALUE(%d, %d, %d, %d, %d, %d, %d, %d, '%s','%s');",
        c.club_id, c.mid, c.change, after_card, c.game_card, c.type, g_game_id, c.game_count,
        Quoted(c.param).c_str(), Quoted(c.param2).c_str()));
    return;
  }
  Tracer::getInstance()->WriteLog(
      Sprintf("INSERT INTO `card_log`(`mid`,`change`,`after_card`,`type`,`game_id`,`param`, "
              "`param2`) VALUE(%d,%d,%d,%d,%d,'%s','%s');",
              c.mid, c.change, after_card, c.type, g_game_id, Quoted(c.param).c_str(),
              Quoted(c.param2).c_str()));
}
