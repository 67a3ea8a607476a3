#include "harness/money_steps.h"

#include <utility>

#include "src/FundRecords.h"
#include "src/MoneyChanges.h"

namespace roomtest {

// The installed store, with a stop taken just before and just after each of its steps while
// the steps are watched.
class MoneySteps::Watch : public AccountStore {
 public:
  Watch(MoneySteps* steps, AccountStore* inner) : steps_(steps), inner_(inner) {}

  bool watching = false;

  fund_type GetClubFund(int mid, int club_id) override { return inner_->GetClubFund(mid, club_id); }
  void ReadClubFundAside(int mid, int club_id,
                         std::function<void(bool read, fund_type fund)> then) override {
    inner_->ReadClubFundAside(mid, club_id, std::move(then));
  }
  MoneyOutcome ResolveChange(const std::string& id) override { return inner_->ResolveChange(id); }
  int WriteTableFunds(const std::vector<TableFund>& funds) override {
    return Step("writing records of" + Mids(funds),
                [&] { return inner_->WriteTableFunds(funds); });
  }
  void PostTableFunds(const std::vector<TableFund>& funds) override {
    Step("writing records of" + Mids(funds), [&] {
      inner_->PostTableFunds(funds);
      return 0;
    });
  }
  int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund,
                    std::string* pending) override {
    return inner_->ReadTableFund(club_id, mid, gold_type, fund, pending);
  }
  int DeleteTableFund(const std::string& key) override {
    return Step("deleting " + key, [&] { return inner_->DeleteTableFund(key); });
  }
  std::string GetClubName(int club_id) override { return inner_->GetClubName(club_id); }
  void ReadClubNameAside(int club_id, std::function<void(const std::string&)> then) override {
    inner_->ReadClubNameAside(club_id, std::move(then));
  }

 protected:
  // The change comes here with its id named and its account's earlier changes found out; the
  // inner store's guard finds the same.
  MoneyOutcome ApplyClubFund(const FundChange& c, fund_type* after) override {
    return Change("fund " + c.change.str(1) + " of " + std::to_string(c.mid), c.id,
                  [&] { return inner_->ChangeClubFund(c, after); });
  }
  MoneyOutcome ApplyCards(const CardChange& c, int* card_count) override {
    if (c.change == 0) return inner_->ChangeCards(c, card_count);  // a reading
    return Change("cards " + std::to_string(c.change) + " of " + std::to_string(c.mid), c.id,
                  [&] { return inner_->ChangeCards(c, card_count); });
  }

 private:
  static std::string Mids(const std::vector<TableFund>& funds) {
    std::string mids;
    for (const TableFund& fund : funds) mids += " " + std::to_string(fund.mid);
    return mids;
  }
  template <typename Move>
  auto Step(const std::string& what, Move move) -> decltype(move()) {
    if (watching) steps_->Take("before " + what);
    auto result = move();
    if (watching) steps_->Take("after " + what);
    return result;
  }
  template <typename Move>
  MoneyOutcome Change(const std::string& what, const std::string& id, Move move) {
    return Step(what, [&] {
      const MoneyOutcome outcome = move();
      if (watching) steps_->changes_.emplace_back(id, outcome == MoneyOutcome::kApplied);
      return outcome;
    });
  }

  MoneySteps* steps_;
  AccountStore* inner_;
};

MoneySteps::MoneySteps(MoneyFaults* money, Others others)
    : money_(money), others_(std::move(others)) {
  watch_ = std::make_unique<Watch>(this, &AccountStore::Get());
  previous_ = AccountStore::Install(watch_.get());
}

MoneySteps::~MoneySteps() { AccountStore::Install(previous_); }

void MoneySteps::Begin() {
  Take("the path's start");
  watch_->watching = true;
}

void MoneySteps::End() {
  watch_->watching = false;
  Take("the path's end");
}

void MoneySteps::Take(std::string name) {
  stops_.push_back(Stop{std::move(name), money_->Now(), changes_.size(),
                        others_ ? others_() : std::vector<std::string>{}});
}

void MoneySteps::DiedAt(size_t stop) {
  const Stop& at = stops_.at(stop);
  MoneyChanges::ForgetAll();
  FundRecords::ForgetDue();
  money_->DiedAt(at.image);
  for (size_t i = 0; i < changes_.size(); ++i) {
    const auto& [id, applied] = changes_[i];
    money_->Sql(i < at.changes && applied
                    ? "REPLACE INTO `money_changes`(`id`, `applied`) VALUES ('" + id + "', 1)"
                    : "DELETE FROM `money_changes` WHERE `id` = '" + id + "'");
  }
  for (const std::string& sql : at.others) money_->Sql(sql);
}

}  // namespace roomtest
