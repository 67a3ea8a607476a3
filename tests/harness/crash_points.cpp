/*
 * Collects images of the stored state while a money path runs, then replays them one by one. Watch
 * and Mark append to the shared points_ in time order; the replay restores each image, runs the
 * refund and compares the resulting funds with those at the quiet moments QuietAround picks.
 */
#include "harness/crash_points.h"

#include <gtest/gtest.h>

namespace roomtest {

namespace {

// A fund move of -50 for player 7 reads "before fund -50.0 of 7".
std::string Describe(const Ledger::Call& move, bool made) {
  std::string what = made ? "after " : "before ";
  what += move.op;
  if (move.op == "fund" || move.op == "gold") {
    what += " " + move.change.str(1) + " of " + std::to_string(move.mid);
  }
  if (made) what += move.applied ? " (applied)" : " (not applied)";
  return what;
}

using Accounts = std::map<std::pair<int, int>, fund_type>;

std::string Show(const Accounts& funds) {
  std::string text;
  for (const auto& [account, fund] : funds) {
    text += " " + std::to_string(account.first) + ":" + fund.str(1);
  }
  return text;
}

}  // namespace

void CrashPoints::Watch() {
  ledger_->AroundEachMove([this](const Ledger::Call& move, bool made) {
    points_.push_back(Point{redis_->Now(), false, Describe(move, made)});
  });
}

void CrashPoints::Mark(const std::string& what) {
  points_.push_back(Point{redis_->Now(), true, what});
}

std::vector<size_t> CrashPoints::QuietAround(size_t n) const {
  std::vector<size_t> quiet;
  // The test decrements, so the body sees n down to 0. With quiet moments 0 and 3, n = 1 gives 0
  // and 3, while n = 3 gives 3 alone.
  for (size_t before = n + 1; before-- > 0;) {
    if (points_[before].quiet) {
      quiet.push_back(before);
      break;
    }
  }
  if (!points_[n].quiet) {
    for (size_t after = n; after < points_.size(); ++after) {
      if (points_[after].quiet) {
        quiet.push_back(after);
        break;
      }
    }
  }
  return quiet;
}

void CrashPoints::ExpectEachStopAsAQuietOne(fund_type before,
                                            const std::vector<std::pair<int, int>>& accounts) {
  std::vector<Accounts> ends;
  // The watch must be stopped by now: a move it saw during the refund would append to points_
  // under this loop.
  for (const Point& point : points_) {
    SCOPED_TRACE("the process dies " + point.what);
    redis_->DiedAt(point.image);
    redis_->RefundAtStart();
    EXPECT_TRUE(redis_->Now().records.empty()) << "a record is left";
    EXPECT_TRUE(ledger_->Conserves(before, 0));
    Accounts funds;
    for (const auto& [mid, club] : accounts) funds[{mid, club}] = ledger_->Fund(mid, club);
    ends.push_back(funds);
  }
  // This needs a second pass, because a quiet moment after n has its funds only once its own image
  // is replayed.
  for (size_t n = 0; n < ends.size(); ++n) {
    std::string quiet_ends;
    bool as_quiet = false;
    for (size_t quiet : QuietAround(n)) {
      // Whole maps are compared, so one account as before the request and another as after it
      // match neither side and fail.
      as_quiet = as_quiet || ends[quiet] == ends[n];
      quiet_ends += "\n  " + points_[quiet].what + ":" + Show(ends[quiet]);
    }
    EXPECT_TRUE(as_quiet) << "the process dies " << points_[n].what << ":" << Show(ends[n])
                          << "\nwhere a stop at a quiet moment leaves" << quiet_ends;
  }
}

}  // namespace roomtest
