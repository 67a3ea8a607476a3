#pragma once
// The records of money changes, one SQL statement each, sent to the logger service, which
// runs them in the application log database (they name no database). Every text value is
// escaped, so a quote in a room name or parameter stays part of the value.

#include <cstddef>

#include "src/money/AccountStore.h"

// The unit of a change as its row of applied changes keeps it, beside the player, the club and
// the amount, so that a run finding the change unrecorded can record it (RecordLeftChanges).
constexpr int kUnitClubFund = 0;
constexpr int kUnitRoomCards = 1;      // the short card_log record
constexpr int kUnitRoomCardsFull = 2;  // the full card_log record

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
// applied changes says whether, and is marked once the record went out, as WriteGoldLog
// marks it). `c` says whose change it is and by how much; the occasion and the room are those
// the change's own transaction kept. The fund or count after it is the one read now. Whether
// this call sent it: when the row does not answer, the money retry (MoneyChanges::Retry) reads
// it again until it does and sends the record then if none was sent.
bool RecordFoundChange(const std::string& id, FundChange c);
bool RecordFoundChange(const std::string& id, CardChange c);

// The changes this run recorded whose rows do not say so yet: the mark failed (the money retry
// sends it again, after growing pauses, until it lands) or is on its way, or the record of a
// change found made is on its way and its mark follows. An orderly stop waits
// for them: a row left unmarked is recorded again by the next start.
size_t UnmarkedRecords();
// Sends again every mark that failed and is not on its way now.
void MarkRecordedAgain();

// Records the changes earlier runs of this server made and did not record (their rows say
// applied, not recorded: the process stopped before the record went out or was marked, or the
// change's answer was lost and nothing durable named it), each once, through RecordFoundChange.
// For a start, before this run makes any change: every such row of this server is then an
// earlier run's. A change the dead run recorded but whose mark it did not write before it was
// killed is sent again (records go out and are forgotten: no order gives exactly once across a
// kill there); a run that lives on, or stops in order, writes every mark.
// How many it recorded; rows it cannot read are left to the next start (logged).
int RecordLeftChanges();
