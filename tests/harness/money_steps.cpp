/*
 * Takes a snapshot around the steps of a money path, then puts the snapshots back one by one and
 * runs a restart from each. Begin sets the baseline and turns watching on, the store wrapper adds
 * a stop before and after a step, Mark adds quiet ones and End closes the path; the replay belongs
 * after End. StoppedAt checks the logged rows against the movement since the first stop and
 * returns the holdings, which the replay then compares with those of the neighbouring quiet stops.
 */
#include "harness/money_steps.h"

#include <gtest/gtest.h>

#include <utility>

#include "harness/watched_store.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/money/OwedCredits.h"

namespace roomtest {

// The installed store, with a stop taken just before and just after each of its steps while
// the steps are watched.
class MoneySteps::Watch : public WatchedStore {
 public:
  Watch(MoneySteps* steps, AccountStore* below) : WatchedStore(below), steps_(steps) {}

  // True only between Begin and End. Were it still set during the replay, store steps made by a
  // restart would append to stops_ while it is being walked.
  bool watching = false;

 protected:
  void Before(Move, const std::string& what) override {
    if (watching) steps_->Take("before " + what, false);
  }
  void After(Move, const std::string& what) override {
    if (watching) steps_->Take("after " + what, false);
  }

 private:
  MoneySteps* steps_;
};

namespace {

// The holdings in which `held` differs from `other`, for a failure's message.
std::string Differences(const MoneySteps::Holdings& held, const MoneySteps::Holdings& other) {
  std::string text;
  for (const auto& [name, amount] : held) {
    const auto there = other.find(name);
    if (there == other.end() || there->second != amount) {
      text += " " + name + ": " + amount.str(1) + " (there " +
              (there == other.end() ? std::string("none") : there->second.str(1)) + ")";
    }
  }
  return text;
}

fund_type Sum(const MoneySteps::Holdings& held, const std::string& unit) {
  fund_type sum = 0;
  for (const auto& [name, amount] : held) {
    // The space is part of the prefix: for "fund" five characters are compared, so "fund 4001"
    // counts and "cards 4001" does not.
    if (name.compare(0, unit.size() + 1, unit + " ") == 0) sum += amount;
  }
  return sum;
}

}  // namespace

MoneySteps::MoneySteps(MoneyFaults* money, Others others, MoneyRecords::Reading reading)
    : money_(money), others_(std::move(others)), records_(money, std::move(reading)) {
  EXPECT_TRUE(records_.Started()) << records_.error();
  // The installed store is fetched before the watch replaces it, so the watch passes its steps to
  // that store and not to itself.
  watch_ = std::make_unique<Watch>(this, &AccountStore::Get());
  previous_ = AccountStore::Install(watch_.get());
}

// Runs before watch_ is destroyed, so the installed store is never a deleted one.
MoneySteps::~MoneySteps() { AccountStore::Install(previous_); }

void MoneySteps::Begin() {
  if (others_.held) others_began_ = others_.held();
  Take("before the path", true);
  watch_->watching = true;
}

void MoneySteps::End() {
  watch_->watching = false;
  Take("after the path", true);
}

void MoneySteps::Mark(const std::string& what) { Take(what, true); }

void MoneySteps::Take(std::string name, bool quiet) {
  stops_.push_back(Stop{std::move(name), quiet, money_->Now(),
                        others_.put_back ? others_.put_back() : std::vector<std::string>{},
                        records_.Now()});
}

void MoneySteps::DiedAt(size_t stop) {
  const Stop& at = stops_.at(stop);
  // The replay stays in one process, so state held in memory has to be dropped by hand, or the
  // restart could settle from it instead of from the stored records.
  MoneyChanges::ForgetAll();
  FundRecords::ForgetDue();
  OwedCredits::ForgetAll();
  money_->DiedAt(at.image);
  for (const std::string& sql : at.others) money_->Sql(sql);
}

std::vector<size_t> MoneySteps::QuietAround(size_t stop) const {
  std::vector<size_t> quiet;
  // Counts down from `stop` itself to 0 without wrapping the unsigned index. With stops 0 and 3
  // quiet, stop 2 gives {0, 3} and stop 3 gives {3}.
  for (size_t before = stop + 1; before-- > 0;) {
    if (stops_[before].quiet) {
      quiet.push_back(before);
      break;
    }
  }
  if (!stops_[stop].quiet) {
    for (size_t after = stop; after < stops_.size(); ++after) {
      if (stops_[after].quiet) {
        quiet.push_back(after);
        break;
      }
    }
  }
  return quiet;
}

MoneySteps::Holdings MoneySteps::StoppedAt(size_t stop) {
  DiedAt(stop);
  // The log tables are not rolled back with the accounts, so rows sent after the stop have to be
  // skipped. If the path began at id 0, the stop was at 4 and the path ended at 10, the first
  // replay sums ids 1 to 4 and whatever the restart adds from 11 on.
  const MoneyRecords::Mark start = records_.Now();
  money_->Restart();
  EXPECT_EQ(0, money_->Records()) << "every record settled";
  EXPECT_EQ(0, money_->Unpaid()) << "every credit owed paid";
  EXPECT_EQ(0, money_->Restart()) << "nothing is left to pay twice";
  Holdings logged =
      records_.Logged({{stops_.front().records, stops_[stop].records}, {start, records_.Now()}});
  Holdings held;
  Holdings moved;
  if (others_.held) {
    for (const auto& [name, amount] : others_.held()) {
      held["fund " + name] = amount;
      if (logged.count("fund " + name) == 0) continue;
      // The process that changes a holding books the change once it is known made, and
      // nothing durable names that record: a stop in between leaves the change unbooked. At a
      // quiet stop every change is booked.
      if (stops_[stop].quiet) {
        moved["fund " + name] = amount - others_began_[name];
      } else {
        logged.erase("fund " + name);
      }
    }
  }
  for (const auto& [mid, account] : money_->Accounts()) {
    const auto& at_begin = stops_.front().image.accounts;
    const MoneyFaults::Account began =
        at_begin.count(mid) != 0 ? at_begin.at(mid) : money_->opened().at(mid);
    held["fund " + std::to_string(mid)] = account.fund;
    held["cards " + std::to_string(mid)] = fund_type(account.gold);
    moved["fund " + std::to_string(mid)] = account.fund - began.fund;
    moved["cards " + std::to_string(mid)] = fund_type(account.gold - began.gold);
  }
  // The maps must match in their names as well as their amounts, so a holding that the reading
  // names must also be reported by others_.held.
  EXPECT_TRUE(logged == moved)
      << "the records sent up to the stop and by the next start, against what each account "
         "moved since the path began:"
      << Differences(logged, moved) << "\n"
      << records_.Failures();
  return held;
}

void MoneySteps::ExpectEachStopAsAQuietOne(Total total) {
  std::vector<Holdings> held;
  for (size_t stop = 0; stop < stops_.size(); ++stop) {
    SCOPED_TRACE("the process died " + Name(stop));
    held.push_back(StoppedAt(stop));
    if (total != Total::kKept) continue;
    for (const std::string unit : {"fund", "cards"}) {
      EXPECT_EQ(Sum(held.front(), unit), Sum(held.back(), unit))
          << "every " << unit << " together, against what a stop before the path leaves";
    }
  }
  for (const auto& [mid, account] : money_->opened()) {
    EXPECT_EQ(account.fund, held.front().at("fund " + std::to_string(mid)))
        << "a stop before the path leaves " << mid << "'s account as opened";
    EXPECT_EQ(fund_type(account.gold), held.front().at("cards " + std::to_string(mid)));
  }
  // A second pass, because a stop may be compared with a quiet one that comes after it, whose
  // holdings are known only once the replays are done.
  for (size_t stop = 0; stop < stops_.size(); ++stop) {
    std::string quiet_ends;
    bool as_quiet = false;
    for (size_t quiet : QuietAround(stop)) {
      // The holdings must equal one quiet stop as a whole. If 20 moves between two players holding
      // 100 each, 80 and 100 matches neither the start (100 and 100) nor the end (80 and 120).
      as_quiet = as_quiet || held[quiet] == held[stop];
      quiet_ends += "\n  " + Name(quiet) + ":" + Differences(held[stop], held[quiet]);
    }
    EXPECT_TRUE(as_quiet) << "the process died " << Name(stop)
                          << "; where it holds otherwise than a stop at a quiet moment:"
                          << quiet_ends;
  }
}

}  // namespace roomtest
