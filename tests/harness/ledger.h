#pragma once
// The players' money for room tests: club funds per (player, club), gold per player and the
// Redis fund records of table amounts, behind the same seam the real account store uses. Every
// call is recorded; a debit that would take an account below zero is refused, and the ledger can
// be told to refuse everything, as a database that fails would.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/money/AccountStore.h"

namespace roomtest {

class Ledger : public AccountStore {
 public:
  Ledger() = default;
  // What the process knows of its players' funds for their records goes with it.
  ~Ledger() override;
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  // One money call as the ledger received it.
  struct Call {
    std::string op;  // "fund", "gold", "write_record", "delete_record"
    int mid = 0;
    int club_id = 0;
    fund_type change = 0;
    int type = 0;  // occasion code
    bool applied = false;
    std::string param;  // of a fund or gold change: its param, by convention the room id
  };

  // Opens or sets the player's fund in a club, and his gold.
  void SetFund(int mid, int club_id, fund_type fund) { funds_[{mid, club_id}] = fund; }
  void SetGold(int mid, int gold) { gold_[mid] = gold; }
  void SetClubName(int club_id, std::string name) { club_names_[club_id] = std::move(name); }
  fund_type Fund(int mid, int club_id) const;
  int Gold(int mid) const;

  // While set, every change and record write is refused (nothing moves).
  void SetFailing(bool failing) { failing_ = failing; }
  // Hands the fund records to `store` (not owned; the real store keeps them in Redis) from now
  // on, so that a test sees what Redis does to them; null: the ledger keeps them in records().
  void KeepRecordsIn(AccountStore* store) { record_store_ = store; }
  // While set, every fund and gold change of `mid` is refused, as for an account the database
  // cannot update; other players' changes go through.
  void SetFailingFor(int mid, bool failing) {
    if (failing) {
      failing_mids_.insert(mid);
    } else {
      failing_mids_.erase(mid);
    }
  }

  // The next fund or gold change of `mid` is not made and its answer is lost (kUnknown): the
  // look-up finds it not made, as when a statement never reached the database.
  void LoseNextAnswerOf(int mid) { lost_answers_.insert(mid); }

  // Runs `hook` at the start of every fund and gold change from now on (null: none), so that a
  // test makes something else happen at that very moment, such as Redis going away.
  void BeforeEachChange(std::function<void()> hook) { before_change_ = std::move(hook); }
  // Runs `hook` around every move of money or of its records from now on (null: none): each
  // fund and gold change, each round trip of fund records written ("write_records") and each
  // record deleted, before it is made (`made` false) and once it is (`made` true;
  // `move.applied` tells how), so that a test takes what is stored at that very moment.
  void AroundEachMove(std::function<void(const Call& move, bool made)> hook) {
    around_move_ = std::move(hook);
  }

  // What the database holds (funds, gold and the ids of the changes applied), as a process that
  // dies leaves it; Restore puts it back as it was.
  struct Stored {
    std::map<std::pair<int, int>, fund_type> funds;
    std::map<int, int> gold;
    std::set<std::string> applied_ids;
  };
  Stored Database() const { return {funds_, gold_, applied_ids_}; }
  void Restore(const Stored& stored);

  const std::vector<Call>& calls() const { return calls_; }
  // The last fund or gold change asked for (a record write may have followed it); an empty
  // call when there was none.
  Call LastChange() const {
    for (auto call = calls_.rbegin(); call != calls_.rend(); ++call) {
      if (call->op == "fund" || call->op == "gold") return *call;
    }
    return Call{};
  }
  // The Redis fund records: key -> amount.
  const std::map<std::string, fund_type>& records() const { return records_; }
  // The change a record names ("<id>:<delta>"), "" when none.
  std::string PendingOf(const std::string& key) const {
    auto it = pendings_.find(key);
    return it == pendings_.end() ? std::string() : it->second;
  }

  // Every fund and gold count added up: what the players own outside the tables.
  fund_type Total() const;
  // Success when `at_tables` (the chips the rooms hold) plus Total() is `before`.
  ::testing::AssertionResult Conserves(fund_type before, fund_type at_tables) const;

  // AccountStore. The ledger always answers, so a look-up finds every change it applied.
  std::optional<fund_type> ReadClubFund(int mid, int club_id) override { return Fund(mid, club_id); }
  std::optional<int> ReadGold(int mid) override { return Gold(mid); }
  MoneyOutcome ResolveChange(const std::string& id) override;
  // While set, a change the ledger did not apply is looked up in the database, where the
  // rooms' pools keep theirs.
  void LookUpOthersInDatabase(bool look_up) { look_up_others_ = look_up; }
  int WriteTableFunds(const std::vector<TableFund>& funds) override;
  int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund,
                    std::string* pending = nullptr) override;
  int DeleteTableFund(const std::string& key) override;
  int ListTableFunds(std::string* cursor, std::vector<std::string>* keys) override;
  bool RecordsReachable() override {
    return record_store_ == nullptr || record_store_->RecordsReachable();
  }
  std::string GetClubName(int club_id) override;

 protected:
  MoneyOutcome ApplyClubFund(const FundChange& c, fund_type* after) override;
  MoneyOutcome ApplyCards(const CardChange& c, int* card_count) override;

 private:
  bool Refuses(int mid) const { return failing_ || failing_mids_.count(mid) != 0; }

  std::map<std::pair<int, int>, fund_type> funds_;  // (mid, club) -> fund
  std::map<int, int> gold_;                         // mid -> gold
  std::map<std::string, fund_type> records_;
  std::map<std::string, std::string> pendings_;
  std::map<int, std::string> club_names_;
  std::vector<Call> calls_;
  std::set<std::string> applied_ids_;
  bool failing_ = false;
  bool look_up_others_ = false;
  std::set<int> failing_mids_;
  std::set<int> lost_answers_;
  AccountStore* record_store_ = nullptr;
  std::function<void()> before_change_;
  std::function<void(const Call&, bool)> around_move_;
};

}  // namespace roomtest
