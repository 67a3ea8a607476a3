#pragma once
// Where the player's account money lives: club fund rows and gold counts in MySQL, the
// fund records of table amounts in Redis, and the club names. The static account operations
// of Player (update_club_fund_, get_create_fund, UpdateCardGold_, ChangeCardCount_,
// SetRedisPlayerFund, DelRedisPlayerFundKey, get_club_name), which rooms and the room manager
// call for players given only by id, and the instance operations built on them all reach the
// stores through the one AccountStore installed here.
//
// The real store (MySQL through the data layer, Redis through CRedisWrapper, records through
// Tracer) is installed by default; a test installs its own to record the calls or make them
// fail, and puts the previous one back when done.
//
// Every operation runs on the event-loop thread; only the ...Aside reads answer later.
// The rooms write fund records through FundRecords, which checks every write and keeps what
// Redis refused.
//
// A fund or gold change answers what became of it (MoneyOutcome): applied, refused, or unknown
// when its answer was lost and the database could not be asked at once. Each change carries an
// id written in its own transaction, so that a lost answer is looked up, never guessed; an
// unknown one is tracked by MoneyChanges and gates that player's account until it is found out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "src/money/MoneyChanges.h"

// One change of a member's club fund. `club_fund` is the caller's reading of the fund before
// the change; it only serves as the answer to a change of 0 (any other change answers the fund
// its own update left), so a caller whose change is never 0 need not read it.
struct FundChange {
  int mid = 0;
  fund_type change = 0;
  int club_id = 0;
  fund_type club_fund = 0;
  fund_type game_fund = 0;  // the caller's table amount
  int game_id = 0;
  int game_count = 0;
  int type = 0;             // occasion code; 3 is a buy-in
  std::string param;        // by convention the room id
  std::string param2;       // by convention the player's agent id
  std::string rate;         // the player's agent profit rate
  std::string id;           // the change's id (MoneyChanges::NewId); empty: the store names one

  // The arguments in the order of the player's fund operations.
  static FundChange Of(int mid, fund_type change, int club_id, fund_type club_fund,
                       fund_type game_fund, int game_id, int game_count, int type,
                       const std::string& param, const std::string& param2,
                       const std::string& rate) {
    return FundChange{mid,        change, club_id, club_fund, game_fund, game_id,
                      game_count, type,   param,   param2,    rate,      ""};
  }
};

// One change of a player's gold (room-card) count.
struct CardChange {
  int mid = 0;
  int change = 0;
  int type = 0;  // occasion code
  std::string param;
  std::string param2;
  // The full card_log record carries these three as well; the short one does not.
  bool full_record = false;
  int club_id = 0;
  int game_card = 0;  // the caller's table amount
  int game_count = 0;
  std::string id;  // the change's id (MoneyChanges::NewId); empty: the store names one

  // A change with the short record.
  static CardChange Short(int mid, int change, int type, const std::string& param,
                          const std::string& param2) {
    return CardChange{mid, change, type, param, param2, false, 0, 0, 0, ""};
  }
  // A change with the full record.
  static CardChange Full(int club_id, int mid, int change, int game_card, int game_count,
                         int type, const std::string& param, const std::string& param2) {
    return CardChange{mid, change, type, param, param2, true, club_id, game_card, game_count, ""};
  }
};

class AccountStore {
 public:
  // One Redis fund record of a table amount; with `remove`, the record's removal instead.
  struct TableFund {
    int club_id = 0;
    int mid = 0;
    fund_type fund = 0;
    int gold_type = 0;
    bool remove = false;
    // The record's "pending" field, written in the same command ("" clears it); none: the field
    // is left as it is (FundRecords).
    std::optional<std::string> pending = std::nullopt;
    // The table whose claim `fund` is (its serial, FundRecords::NewTable; 0: none, `fund` is the
    // record's whole claim): FundRecords writes the sum of every table's claim on the record.
    int64_t table = 0;

    // Table `table`'s claim of `fund` on the record of `mid` in the club and gold type. Set
    // field by field: GCC 12 takes a braced list's disengaged `pending` for an uninitialised
    // string when the value is moved into a vector.
    static TableFund Of(int club_id, int mid, fund_type fund, int gold_type, int64_t table) {
      TableFund claim;
      claim.club_id = club_id;
      claim.mid = mid;
      claim.fund = fund;
      claim.gold_type = gold_type;
      claim.table = table;
      return claim;
    }
  };

  virtual ~AccountStore() = default;

  // The member's fund in the club: 0 when he has no fund row (or several); none when the
  // database gave no answer. A decision on money reads it here: a fund nobody read is no fund
  // of 0, and the answer is then "try again".
  virtual std::optional<fund_type> ReadClubFund(int mid, int club_id) = 0;
  // ReadClubFund's fund, 0 when the database gave no answer: for what only shows or records it.
  fund_type GetClubFund(int mid, int club_id) { return ReadClubFund(mid, club_id).value_or(0); }
  // Calls `then` with the member's fund in the club (0 when he has no fund row, as ReadClubFund
  // answers), or with `read` false when the database gave no answer: for records, which must
  // not state a value nobody read.
  // The real store reads it on the record worker, so that `then` runs later, on the event
  // loop, and no table waits for it. This one calls `then` at once.
  virtual void ReadClubFundAside(int mid, int club_id,
                                 std::function<void(bool read, fund_type fund)> then) {
    const std::optional<fund_type> fund = ReadClubFund(mid, club_id);
    then(fund.has_value(), fund.value_or(0));
  }
  // The player's gold count; none unless the database answered with exactly one account row.
  virtual std::optional<int> ReadGold(int mid) = 0;

  // Adds `c.change` to the member's fund, never taking it below zero, under the id `c.id` (a
  // new one when empty), and sends the gold_log record; an applied change tells KnownFunds the
  // fund it left before its record goes, and one whose answer was lost makes KnownFunds forget
  // the fund until it is found out. A change of 0 touches nothing and answers kApplied with
  // `*after` = c.club_fund. Otherwise:
  // - kApplied with `*after` = the fund after the change (one round trip; when the answer was
  //   lost and the look-up found it applied, the fund read then);
  // - kRefused when nothing changed: no such member, a fund too short for the debit, a failure
  //   the server answered, or an earlier change of this fund whose outcome is still unknown
  //   (the account is gated: MoneyChanges::Gated tells this case);
  // - kUnknown when the answer was lost and the database could not be asked: the change may
  //   have committed; it is tracked until found out and gates the account meanwhile.
  // Nothing may be undone, given back or paid again on kUnknown.
  MoneyOutcome ChangeClubFund(const FundChange& c, fund_type* after);

  // Applies `c.change` to the gold count atomically in the database, under the id `c.id` (a
  // new one when empty), and, when applied, sends the card_log record (full or short form).
  // Answers as ChangeClubFund does (a change of 0 only reads the count, and sends no record);
  // `*card_count` receives the count after the call whenever the database answered, applied or
  // not.
  MoneyOutcome ChangeCards(const CardChange& c, int* card_count);

  // Finds out what became of change `id`: kApplied, kRefused (not applied, and from now on it
  // never will be: a late copy of it can no longer commit), or kUnknown when the database
  // cannot be asked now.
  virtual MoneyOutcome ResolveChange(const std::string& id) = 0;
  // That look-up in the game database through the data layer, whatever store is installed: for
  // money that is no player's (the hundred-player rooms' pools).
  static MoneyOutcome LookUpInDatabase(const std::string& id);

  // The Redis fund record of the amount a player has at a table of this server.
  // Write: 0, or -1 when the record was not stored (its pending field is left as it is). Read:
  // 1 with `*fund` (and `*pending`, "" when the record names no change) set when the record
  // exists, 0 when it does not, -1 when Redis gave no answer.
  int WriteTableFund(int club_id, int mid, fund_type fund, int gold_type) {
    return WriteTableFunds({TableFund{club_id, mid, fund, gold_type}}) == 0 ? 0 : -1;
  }
  // Writes (or removes) several records, each checked on its own; the real store sends them
  // together, one round trip for all, and tells those Redis did not take in one ERROR line with
  // the reason (TableFundReplies). The number of records not stored (or not removed).
  virtual int WriteTableFunds(const std::vector<TableFund>& funds) = 0;
  // Writes them without waiting for Redis: for writes whose loss leaves the records right
  // anyway (FundRecords). The real store sends them on the one connection, in order with the
  // other commands, and tells those Redis did not take in one WARNING line with the reason once
  // every reply came; this one writes them at once.
  virtual void PostTableFunds(const std::vector<TableFund>& funds) { WriteTableFunds(funds); }
  virtual int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund,
                            std::string* pending = nullptr) = 0;
  // Deletes the record of exactly that key; 0 (deleted or absent) or -1 (Redis failed, logged).
  virtual int DeleteTableFund(const std::string& key) = 0;
  // One step of a listing of this server's records (TableFundPattern), from `*cursor` ("0" to
  // begin) which it moves on ("0" again once every record was listed), appending the keys this
  // step found to `*keys` (a key may come again in a later step; a record written during the
  // listing may or may not be found). 0, or -1 when Redis gave no answer (`*cursor` unchanged).
  // A store that keeps no records lists none.
  virtual int ListTableFunds(std::string* cursor, std::vector<std::string>* /*keys*/) {
    *cursor = "0";
    return 0;
  }
  // Whether Redis, where the records are, can be reached now: linked, and not taken for away
  // after a reply that did not come in time (CRedisWrapper::Answering). While it cannot, every
  // record command fails at once, sending nothing. A store that keeps no records in Redis always
  // answers true.
  virtual bool RecordsReachable() { return true; }

  // The club's name; empty when there is not exactly one such club.
  virtual std::string GetClubName(int club_id) = 0;
  // Calls `then` with GetClubName's answer as it stands. The real store reads it on the record
  // worker, so that `then` runs later, on the event loop, and no table waits for it: for
  // records that show the name and decide nothing. This one calls `then` at once.
  virtual void ReadClubNameAside(int club_id, std::function<void(const std::string&)> then) {
    then(GetClubName(club_id));
  }

  // The statement ReadGold reads a gold count with, for the lines that name it.
  static std::string GoldQuery(int mid);

  // The key of a fund record: "PLAYINY_FUND:<server id>:<club>:<player>:<gold type>".
  static std::string TableFundKey(int club_id, int mid, int gold_type);
  // The pattern of every record of this server (club 0: of every club) or of one club's: the
  // club's ends with ":" before the "*", so that club 12 never matches the records of club 123.
  static std::string TableFundPattern(int club_id = 0);
  // The club, player and gold type a key of this server's records names, every int TableFundKey
  // may write read back as it was written (from INT_MIN to INT_MAX); false when `key` is not
  // exactly what TableFundKey writes for the ids it holds (another server's, another form).
  static bool ParseTableFundKey(const std::string& key, int* club_id, int* mid, int* gold_type);

  // The installed store; the real one unless a test installed another.
  static AccountStore& Get();
  // Installs `store` (not owned; null puts the real one back) and answers the one it replaces.
  static AccountStore* Install(AccountStore* store);

 protected:
  // One attempt at a fund change with its id set, ungated: the operation ChangeClubFund
  // guards. A lost answer is looked up at once; kUnknown only when that cannot be done.
  virtual MoneyOutcome ApplyClubFund(const FundChange& c, fund_type* after) = 0;
  // The same for the gold count (ChangeCards); a change of 0 only reads the count.
  virtual MoneyOutcome ApplyCards(const CardChange& c, int* card_count) = 0;
  // Sends the record of a change found applied after its answer was lost, unless another finder
  // of it sent one (RecordFoundChange).
  virtual void RecordLateChange(const FundChange&) {}
  virtual void RecordLateChange(const CardChange&) {}

 private:
  template <typename Change, typename Apply>
  MoneyOutcome Guarded(const Change& c, const MoneyAccount& account, Apply apply);
};
