#include "db/MoneyWriteProbe.h"

#include <memory>

namespace {

// Each write takes what the loop's writes of that table take (the table's write lock, the
// server's), so it waits where they would. The row of `money_changes` is the connection's own:
// no change id looks like it, and no two probes share it.
const char kProbe[] =
    "SET SESSION lock_wait_timeout = 1, innodb_lock_wait_timeout = 1; "
    "START TRANSACTION; "
    "INSERT INTO `money_changes`(`id`, `applied`) VALUES "
    "(CONCAT('store-watch-', CONNECTION_ID()), 0); "
    "UPDATE `club_members` SET `club_fund` = `club_fund` WHERE FALSE; "
    "UPDATE `user` SET `NumsCard2` = `NumsCard2` WHERE FALSE; "
    "UPDATE `owed_credits` SET `paid` = `paid` WHERE FALSE; "
    "UPDATE `texas_100_game_config` SET `jackpot` = `jackpot` WHERE FALSE; "
    "ROLLBACK;";

}  // namespace

bool ProbeMoneyWrite(const DBConfig_type& config, std::string* why) {
  DBConfig_type brief = config;
  brief.timeouts = DBTimeouts{1, 1, 1};
  Database connection;
  if (!connection.Connect(brief)) {
    *why = connection.GetLastError();
    return false;
  }
  // A text cut short by an error or a time-out leaves nothing either: its transaction is rolled
  // back, or ends with the link.
  if (connection.PExecute_(kProbe) < 0) {
    *why = connection.GetLastError();
    return false;
  }
  return true;
}
