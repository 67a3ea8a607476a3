/*
 * Makes one money reading fail while the database is believed away, then hands the caller a
 * database that answers again. Both overridden reads go through Away, which spends the single
 * outage on whichever read comes first and leaves the outcome in error_ and met_.
 */
#include "harness/away_for_one_read.h"

#include <functional>
#include <utility>

#include "db/DataLayer.h"
#include "support/eventually.h"

namespace roomtest {

// The base class and below_ both take the installed store before Install replaces it, so passed-on
// reads reach that store and not this object.
AwayForOneRead::AwayForOneRead(MoneyFaults* money, boost::asio::io_service& loop)
    : WatchedStore(&AccountStore::Get()), money_(money), below_(&AccountStore::Get()) {
  DataLayer::getInstance()->WatchAvailability(
      [&loop](std::function<void()> task) { loop.post(std::move(task)); }, nullptr);
  AccountStore::Install(this);
}

AwayForOneRead::~AwayForOneRead() { AccountStore::Install(below_); }

std::optional<fund_type> AwayForOneRead::ReadClubFund(int mid, int club_id) {
  return Away([&] { return WatchedStore::ReadClubFund(mid, club_id); });
}

std::optional<int> AwayForOneRead::ReadGold(int mid) {
  return Away([&] { return WatchedStore::ReadGold(mid); });
}

template <typename Read>
auto AwayForOneRead::Away(Read read) -> decltype(read()) {
  if (used_) return read();
  used_ = true;
  DataLayer* layer = DataLayer::getInstance();
  money_->CutDatabase();
  layer->Query("SELECT 1");  // meets the cut: the watch takes the database for away
  const bool away = !layer->Answering();
  const auto reading = read();
  money_->RestoreDatabase();
  const bool back = testsupport::Eventually([layer] { return layer->Answering(); });
  // Each later check overwrites error_, so the last failure found is the one reported.
  if (!away) error_ = "the watch did not take the database for away";
  if (reading) error_ = "the read went through";
  if (!back) error_ = "the watch did not see the database answer again";
  met_ = error_.empty();
  return reading;
}

}  // namespace roomtest
