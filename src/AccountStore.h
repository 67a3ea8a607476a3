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

#include <functional>
#include <string>
#include <vector>

#include "Common/decimal_double.h"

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

  // The arguments in the order of the player's fund operations.
  static FundChange Of(int mid, fund_type change, int club_id, fund_type club_fund,
                       fund_type game_fund, int game_id, int game_count, int type,
                       const std::string& param, const std::string& param2,
                       const std::string& rate) {
    return FundChange{mid,  change,     club_id, club_fund, game_fund, game_id,
                      game_count, type, param,   param2,    rate};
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

  // A change with the short record.
  static CardChange Short(int mid, int change, int type, const std::string& param,
                          const std::string& param2) {
    return CardChange{mid, change, type, param, param2, false, 0, 0, 0};
  }
  // A change with the full record.
  static CardChange Full(int club_id, int mid, int change, int game_card, int game_count,
                         int type, const std::string& param, const std::string& param2) {
    return CardChange{mid, change, type, param, param2, true, club_id, game_card, game_count};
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
  };

  virtual ~AccountStore() = default;

  // The member's fund in the club; 0 when the member is unknown or the read fails.
  virtual fund_type GetClubFund(int mid, int club_id) = 0;
  // Calls `then` with the member's fund in the club (0 when he has no fund row, as GetClubFund
  // answers), or with `read` false when the database gave no answer: for records, which must
  // not state a value nobody read.
  // The real store reads it on the record worker, so that `then` runs later, on the event
  // loop, and no table waits for it. This one calls `then` at once.
  virtual void ReadClubFundAside(int mid, int club_id,
                                 std::function<void(bool read, fund_type fund)> then) {
    then(true, GetClubFund(mid, club_id));
  }

  // Adds `c.change` to the member's fund, never taking it below zero, and sends the gold_log
  // record; an applied change tells KnownFunds the fund it left before its record goes, and
  // one whose outcome is unknown makes KnownFunds forget the fund. A change of 0 touches
  // nothing and answers 0 with `*after` = c.club_fund.
  // 0 with `*after` = the fund after the change, or -1 when nothing changed (no such member,
  // a fund too short for the debit, a failed statement; a link lost while the commit was on
  // its way is logged with the statement, as its outcome is unknown). One round trip.
  virtual int ChangeClubFund(const FundChange& c, fund_type* after) = 0;

  // Applies `c.change` to the gold count atomically in the database and, when applied, sends
  // the card_log record (full or short form). True when applied. `*card_count` receives the
  // count after the call whenever the database answered, applied or not.
  virtual bool ChangeCards(const CardChange& c, int* card_count) = 0;

  // The Redis fund record of the amount a player has at a table of this server.
  // Write: 0, or -1 when the record was not stored. Read: 1 with `*fund` set when the record
  // exists, 0 when it does not, -1 when Redis gave no answer.
  virtual int WriteTableFund(int club_id, int mid, fund_type fund, int gold_type) = 0;
  // Writes (or removes) several records as WriteTableFund (DeleteTableFund) does, each checked
  // on its own; the real store sends them together, one round trip for all. The number of
  // records not stored (or not removed).
  virtual int WriteTableFunds(const std::vector<TableFund>& funds) {
    int failed = 0;
    for (const TableFund& f : funds) {
      const int rc = f.remove ? DeleteTableFund(TableFundKey(f.club_id, f.mid, f.gold_type))
                              : WriteTableFund(f.club_id, f.mid, f.fund, f.gold_type);
      failed += rc == 0 ? 0 : 1;
    }
    return failed;
  }
  virtual int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund) = 0;
  // Deletes the record of exactly that key; 0 (deleted or absent) or -1 (Redis failed, logged).
  virtual int DeleteTableFund(const std::string& key) = 0;

  // The club's name; empty when there is not exactly one such club.
  virtual std::string GetClubName(int club_id) = 0;
  // Calls `then` with GetClubName's answer as it stands. The real store reads it on the record
  // worker, so that `then` runs later, on the event loop, and no table waits for it: for
  // records that show the name and decide nothing. This one calls `then` at once.
  virtual void ReadClubNameAside(int club_id, std::function<void(const std::string&)> then) {
    then(GetClubName(club_id));
  }

  // The key of a fund record: "PLAYINY_FUND:<server id>:<club>:<player>:<gold type>".
  static std::string TableFundKey(int club_id, int mid, int gold_type);

  // The installed store; the real one unless a test installed another.
  static AccountStore& Get();
  // Installs `store` (not owned; null puts the real one back) and answers the one it replaces.
  static AccountStore* Install(AccountStore* store);
};
