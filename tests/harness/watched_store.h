#pragma once
// An account store laid over another: every call is passed on to the store below, and a test
// acts just before and just after each move that store makes (a change of a fund or of a gold
// count, a round trip of fund records written, a record deleted), by overriding Before and
// After. The store below does everything itself, its own guard of the accounts included.
//
//   class Stops : public WatchedStore {
//     using WatchedStore::WatchedStore;
//     void Before(Move, const std::string& what) override { ... take a stop ... }
//   };
//   Stops stops(&AccountStore::Get());
//   AccountStore* previous = AccountStore::Install(&stops);
//   ... the path ...
//   AccountStore::Install(previous);

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/money/AccountStore.h"

namespace roomtest {

class WatchedStore : public AccountStore {
 public:
  // Passes every call on to `below` (not owned; it must outlive this).
  explicit WatchedStore(AccountStore* below) : below_(below) {}

  std::optional<fund_type> ReadClubFund(int mid, int club_id) override;
  std::optional<int> ReadGold(int mid) override;
  void ReadClubFundAside(int mid, int club_id,
                         std::function<void(bool read, fund_type fund)> then) override;
  MoneyOutcome ResolveChange(const std::string& id) override;
  int WriteTableFunds(const std::vector<TableFund>& funds) override;
  void PostTableFunds(const std::vector<TableFund>& funds) override;
  int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund,
                    std::string* pending) override;
  int DeleteTableFund(const std::string& key) override;
  int ListTableFunds(std::string* cursor, std::vector<std::string>* keys) override;
  bool RecordsReachable() override { return below_->RecordsReachable(); }
  std::string GetClubName(int club_id) override;
  void ReadClubNameAside(int club_id, std::function<void(const std::string&)> then) override;

 protected:
  enum class Move { kFundChange, kCardChange, kRecords };
  // Just before and just after a move of the store below; `what` names it ("fund -20.0 of
  // 4001", "writing records of 4001 4002", "deleting <key>"). Nothing by default.
  virtual void Before(Move /*move*/, const std::string& /*what*/) {}
  virtual void After(Move /*move*/, const std::string& /*what*/) {}

  // A change comes here with its id named and its account's earlier changes found out; the
  // guard of the store below finds the same.
  MoneyOutcome ApplyClubFund(const FundChange& c, fund_type* after) override;
  MoneyOutcome ApplyCards(const CardChange& c, int* card_count) override;

 private:
  template <typename Run>
  auto Watched(Move move, const std::string& what, Run run) -> decltype(run());

  AccountStore* below_;
};

}  // namespace roomtest
