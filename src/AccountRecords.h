#pragma once
// The records of money changes, one SQL statement each, sent to the logger service, which
// runs them in the application log database (they name no database). Every text value is
// escaped, so a quote in a room name or parameter stays part of the value.

#include "src/AccountStore.h"

// A gold_log record of the club-fund change `c`, with `after_gold` as the fund after it and
// the player's country as Redis holds it when the record goes out (PlayerCountries::Send).
void WriteGoldLog(const FundChange& c, fund_type after_gold);

// A card_log record of the gold change `c` (the full form when c.full_record), with
// `after_card` as the count after it.
void WriteCardLog(const CardChange& c, int after_card);
