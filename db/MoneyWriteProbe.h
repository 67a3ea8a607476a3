#pragma once
// The check of the database's watch (DataLayer::WatchAvailability): whether the database takes,
// now, writes of the kind the event loop's money statements make. A database may answer reads
// while every write waits (another session's FLUSH TABLES WITH READ LOCK, a backup tool's) or
// while the money tables are read-locked (LOCK TABLES ... READ, a dump tool's): a check that
// only reads would call it back, and the loop's next money statement would wait out its
// time-out again.

#include <string>

#include "vantor2/mysql_wrapper.h"

// Connects to `config` with time-outs of 1 s of its own (the link made within 1 s in all) and,
// with lock waits of 1 s, runs one transaction that writes a row of its own into
// `money_changes` and an update matching no row of each other table a money statement changes
// (club funds, gold counts, credits owed, the hundred-player pools), then rolls it back:
// nothing stays. True when all of it ran; false with
// the reason in *why on any error or time-out (the server frozen, a lock held, a table
// missing).
bool ProbeMoneyWrite(const DBConfig_type& config, std::string* why);
