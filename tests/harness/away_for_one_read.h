#pragma once
// The database believed away for one reading of a player's money, and answering again by the
// time its caller decides on it: a store laid over the installed one which, at the next read of a
// club fund or a gold count, cuts the database off (MoneyFaults::CutDatabase) and lets one
// statement of the data layer meet the cut, so that the data layer's watch takes the database
// for away; passes the read on, which the data layer then refuses unsent; restores the database
// and waits until the watch sees it answer again. The read's caller so has no reading while every
// store answers (MoneyAnswers::StoresAnswer). Later reads pass through.
//
//   AwayForOneRead away(&money_, io_);     // laid over the installed store until it goes
//   ... the path reads a fund: none; it decides ...
//   EXPECT_TRUE(away.Met()) << away.error();

#include <boost/asio/io_service.hpp>
#include <optional>
#include <string>

#include "harness/money_faults.h"
#include "harness/watched_store.h"

namespace roomtest {

class AwayForOneRead : public WatchedStore {
 public:
  // Lays itself over the installed store, `money`'s (not owned; it must outlive this), and
  // watches the data layer afresh as the server does, telling `loop` when the database is back:
  // a watch that saw the database lost again soon after it came back would hold it away longer
  // each time (a quick relapse), and every test's away is a first one.
  AwayForOneRead(MoneyFaults* money, boost::asio::io_service& loop);
  // Puts the store it found back.
  ~AwayForOneRead() override;
  AwayForOneRead(const AwayForOneRead&) = delete;
  AwayForOneRead& operator=(const AwayForOneRead&) = delete;

  std::optional<fund_type> ReadClubFund(int mid, int club_id) override;
  std::optional<int> ReadGold(int mid) override;

  // Whether a read met the database believed away, found nothing, and the watch saw the
  // database answer again before its caller went on; error() says what went otherwise.
  bool Met() const { return met_; }
  const std::string& error() const { return error_; }

 private:
  // Runs `read` (a read of the store below) as described above, the first time only.
  template <typename Read>
  auto Away(Read read) -> decltype(read());

  MoneyFaults* money_;
  AccountStore* below_;
  bool used_ = false;
  bool met_ = false;
  std::string error_;
};

}  // namespace roomtest
