/*
 * Lays a notice before and after each call that moves money or records, and passes everything to
 * the store below. Such calls run through Watched, which calls Before, the store and After in that
 * order with the same description; reads go straight down and are not announced.
 */
#include "harness/watched_store.h"

#include <utility>

namespace roomtest {
namespace {

// Each mid brings its own leading space: 4001 and 4002 give " 4001 4002", which is why the
// callers' text ends in "of" without a space.
std::string Mids(const std::vector<AccountStore::TableFund>& funds) {
  std::string mids;
  for (const AccountStore::TableFund& fund : funds) mids += " " + std::to_string(fund.mid);
  return mids;
}

}  // namespace

// `run` must return a value, because the result is held while After runs. If Before throws, the
// store below is not touched; if `run` throws, After is not called.
template <typename Run>
auto WatchedStore::Watched(Move move, const std::string& what, Run run) -> decltype(run()) {
  Before(move, what);
  auto result = run();
  After(move, what);
  return result;
}

std::optional<fund_type> WatchedStore::ReadClubFund(int mid, int club_id) {
  return below_->ReadClubFund(mid, club_id);
}

std::optional<int> WatchedStore::ReadGold(int mid) { return below_->ReadGold(mid); }

void WatchedStore::ReadClubFundAside(int mid, int club_id,
                                     std::function<void(bool read, fund_type fund)> then) {
  below_->ReadClubFundAside(mid, club_id, std::move(then));
}

MoneyOutcome WatchedStore::ResolveChange(const std::string& id) {
  return below_->ResolveChange(id);
}

int WatchedStore::WriteTableFunds(const std::vector<TableFund>& funds) {
  return Watched(Move::kRecords, "writing records of" + Mids(funds),
                 [&] { return below_->WriteTableFunds(funds); });
}

void WatchedStore::PostTableFunds(const std::vector<TableFund>& funds) {
  Watched(Move::kRecords, "writing records of" + Mids(funds), [&] {
    below_->PostTableFunds(funds);
    // A dummy result, as Watched cannot hold a void one. After therefore marks the return of the
    // call.
    return 0;
  });
}

int WatchedStore::ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund,
                                std::string* pending) {
  return below_->ReadTableFund(club_id, mid, gold_type, fund, pending);
}

int WatchedStore::DeleteTableFund(const std::string& key) {
  return Watched(Move::kRecords, "deleting " + key, [&] { return below_->DeleteTableFund(key); });
}

int WatchedStore::ListTableFunds(std::string* cursor, std::vector<std::string>* keys) {
  return below_->ListTableFunds(cursor, keys);
}

std::string WatchedStore::GetClubName(int club_id) { return below_->GetClubName(club_id); }

void WatchedStore::ReadClubNameAside(int club_id, std::function<void(const std::string&)> then) {
  below_->ReadClubNameAside(club_id, std::move(then));
}

// Goes down through ChangeClubFund, the full entry point, rather than ApplyClubFund, so that the
// guard of the store below runs too.
MoneyOutcome WatchedStore::ApplyClubFund(const FundChange& c, fund_type* after) {
  return Watched(Move::kFundChange, "fund " + c.change.str(1) + " of " + std::to_string(c.mid),
                 [&] { return below_->ChangeClubFund(c, after); });
}

MoneyOutcome WatchedStore::ApplyCards(const CardChange& c, int* card_count) {
  // A change of 0 moves nothing, so Before and After are not called for it. A change of -5 is
  // announced as "cards -5 of 4001".
  if (c.change == 0) return below_->ChangeCards(c, card_count);  // a reading
  return Watched(Move::kCardChange,
                 "cards " + std::to_string(c.change) + " of " + std::to_string(c.mid),
                 [&] { return below_->ChangeCards(c, card_count); });
}

}  // namespace roomtest
