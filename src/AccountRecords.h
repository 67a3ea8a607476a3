#pragma once
// The records of money changes, one SQL statement each, sent to the logger service, which
// runs them in the application log database (they name no database). Every text value is
// escaped, so a quote in a room name or parameter stays part of the value.

#include "src/AccountStore.h"

// A gold_log record of the club-fund change `c`, with `after_gold` as the fund after it and
// the player's country as Redis holds it when the record goes out (PlayerCountries::Send).
// Once a change with an id (c.id) is recorded, its row of applied changes says so, so that a
// later run finding the change made records it no more (RecordFoundChange).
void WriteGoldLog(const FundChange& c, fund_type after_gold);

// A card_log record of the gold change `c` (the full form when c.full_record), with
// `after_card` as the count after it; marked recorded as WriteGoldLog does.
void WriteCardLog(const CardChange& c, int after_card);

// Change `id`, named by what a stopped run left (a fund record, a credit owed), was found made
// by the next start: its record is sent now, exactly when no run sent one before (its row of
// applied changes says whether, and from now on that one was). `c` says whose change it is and
// by how much; the occasion and the room are those the change's own transaction kept. The
// fund or count after it is the one read now.
void RecordFoundChange(const std::string& id, FundChange c);
void RecordFoundChange(const std::string& id, CardChange c);
