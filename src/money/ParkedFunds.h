#pragma once
// Amounts players have at the tables of this server are parked in Redis fund records
// while they play: the hash "PLAYINY_FUND:<server>:<club>:<player>:<gold type>" with the
// fields "player", "clubid", "fund" (one decimal place) and "gold_type" (0 club fund,
// 1 gold). A record still there when the server starts belongs to a table that never
// settled (the process stopped or crashed), so its amount goes back to its player.
//
// Room cards owed to a player that could not be given back when they were due (a creation
// fee of a room that never opened) are parked the same way, under gold type 2, which no
// table writes, so a table's record never hides or replaces them; and so is club fund owed to
// a player whose credit was refused outside any seat of his (a service fee or premium owed to
// a room's creator), under gold type 3. The same two records name the changes made outside
// the tables while their outcome is not known (SettledChanges), claiming what each owes the
// player if it ends as its caller did not take it.
//
// A record that names a change in its "pending" field (FundRecords) is settled by looking the
// change up first: applied, the claim moves as the field says; not applied, it stands; not
// found out (the database cannot answer), the record waits for the next start. Each refund is
// named in its record before it is made, under a change id of its own, and the record goes
// once it is made: a crash in the middle, a record that could not be deleted, a refund whose
// answer was lost, each leaves a record the next start settles the same way, never paying twice
// nor losing the amount. A refund refused is logged and its record kept for the next attempt.
// A record settled here is this run's from then on (FundRecords::LeftoverSettled): should Redis
// bring it back from an older copy of its data, it is stale, deleted and never paid again; and
// a refund whose answer was lost is remembered beside its record, so that a copy of the record
// from before it named the refund is paid only what the refund did not pay. A record read here
// and not settled is kept as read, or as this refund last wrote it (FundRecords::LeftoverRead),
// until it is: should Redis lose it, or bring back an older copy, it is written again so, and
// settled from that copy, never lost nor paid twice. A record never read (Redis away through
// the listing, or giving no hash for it) has nothing kept, and is owed only as Redis holds it.
// Records that fell behind while Redis was away (FundRecords) are brought up to date first.
//
// Redis or the database may answer late on a loaded machine: the refund keeps at the records it
// could not settle for want of an answer (the listing included) for a few seconds before it
// leaves them, each logged. A record it leaves (every record, when it could not list them) is
// settled the same way by the money retry once the stores answer (MoneyChanges::Retry), or
// before this run first writes that player's record if that comes first
// (FundRecords::SettleLeftoversWith), since a table's write would otherwise replace the claim.
//
// Money moves through the installed AccountStore; Redis through the given wrapper, by default
// the process's one as it is at each use (also when what the refund leaves is settled later).
// Runs on the event-loop thread, before any room of the server opens.

#include <chrono>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "src/money/AccountStore.h"
#include "src/money/MoneyChanges.h"
#include "vantor2/singleton.h"

class CRedisWrapper;

class ParkedFunds {
 public:
  // Redis through `redis`: the process's wrapper at each use unless one is given, which must
  // then outlive what this refund leaves to later (until MoneyChanges::ForgetAll and
  // FundRecords::ForgetDue, as when the process stops).
  explicit ParkedFunds(InstanceRef<CRedisWrapper> redis = {}) : redis_(redis) {}

  // The gold types of the records of money owed to a player outside any table: room cards
  // (kept under club 0: the gold count is one whatever the club), and club fund in a club.
  static constexpr int kRoomCardsOwed = 2;
  static constexpr int kClubFundOwed = 3;

  // Records the changes earlier runs of this server made and left unrecorded
  // (RecordLeftChanges), pays the credits this server owes outside any record
  // (OwedCredits::PayAll), then refunds and deletes every record matching `pattern` (listed
  // with SCAN; a key this server would not have written is logged and left as it is) in
  // `game_id`'s name, and has every record it leaves, listed or not, settled by
  // the money retry or before this run writes over it, whichever comes first. Returns how many
  // credits were paid and records refunded and deleted. Blocks for at most a few seconds while
  // Redis or the database do not answer.
  int RefundAll(const std::string& pattern, int game_id);

  // How settling one record ended.
  enum class Settled {
    kRefunded,    // its claim was paid and the record deleted (or its deletion due)
    kGone,        // it owed nothing (deleted, or its deletion due) or was gone already
    kUnanswered,  // Redis or the database did not answer: worth trying again soon
    kKept,        // its refund was refused: the record stays for a later attempt
  };
  // Settles the record under `key` as the start-up refund does, in `game_id`'s name.
  Settled Settle(const std::string& key, int game_id);

 private:
  // Has the record under `key`, which this refund could not settle, settled by the money retry.
  static void LeaveToRetry(const std::string& key);
  // Has the records matching `pattern`, which this refund could not list, listed by the money
  // retry, each it then finds left to it as above; `whole`: the pattern is every record of this
  // server's, and the listing tells the earlier runs' records apart.
  void LeaveListingToRetry(const std::string& pattern, bool whole);

  // One record read back from Redis.
  struct Record {
    int player = 0;
    int club_id = 0;
    int gold_type = 0;
    fund_type fund = 0;
    std::string pending;  // the change it names, "" when none
  };

  // Lists the keys of this server's records matching `pattern` once, the records due in memory
  // written first (a key it would not have written is logged and left out); false when Redis did
  // not answer.
  static bool ListNow(InstanceRef<CRedisWrapper> redis, const std::string& pattern,
                      std::vector<std::string>* keys);
  // Lists the keys matching `pattern`, trying again until `deadline` while Redis does not
  // answer; false when it never did (logged).
  bool List(const std::string& pattern, std::chrono::steady_clock::time_point deadline,
            std::vector<std::string>* keys);
  // Reads the record under `key`: 1, 0 when it is gone, -1 when Redis gave no hash (logged).
  int Read(const std::string& key, Record* record);
  // The record under `key` as a settling of it read it before and could not settle it
  // (FundRecords::LeftoverAsRead), its ids those of the key; false when none is kept.
  static bool AsRead(const std::string& key, Record* record);
  // What the record claims once the change it names is looked up; false when the change cannot
  // be found out now (logged).
  static bool Claim(const std::string& key, const Record& record, fund_type* claim);
  // The record names change `id`, found made, which moved the account by `change`: its money
  // record goes out unless the run that made it sent one.
  static void RecordMade(const Record& record, const std::string& id, fund_type change);
  // Writes the record under `key` claiming `claim`, naming `pending` ("" for none); false when
  // Redis did not store it.
  bool Write(const std::string& key, const Record& record, fund_type claim,
             const std::string& pending);
  // Deletes the record under `key`, whose claim is settled: this run's from now on, its deletion
  // due when Redis does not answer now (FundRecords::LeftoverSettled).
  void Delete(const std::string& key);
  // Gives `amount` back to the record's player under change id `id`.
  static MoneyOutcome Refund(const Record& record, fund_type amount, int game_id,
                             const std::string& id);

  InstanceRef<CRedisWrapper> redis_;
};
