#pragma once
// The moments a process may die on a money path: what the database and Redis hold before and
// after every move of money or of its records the ledger sees, and at the quiet moments between
// two requests the test marks. A test replays each moment as a kill -9 followed by the next
// start's refund and checks what every account ends up with.
//
//   CrashPoints points(&redis, &ledger_);
//   points.Begin();   ... the path's requests, a Mark after each ...
//   points.End();
//   points.ExpectEachStopAsAQuietOne(before, {{mid, club}, ...});

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "harness/ledger.h"
#include "harness/redis_outage.h"

namespace roomtest {

class CrashPoints {
 public:
  // Neither is owned; both must outlive this object, which stops watching when it goes.
  CrashPoints(RedisOutage* redis, Ledger* ledger) : redis_(redis), ledger_(ledger) {}
  ~CrashPoints() { Stop(); }
  CrashPoints(const CrashPoints&) = delete;
  CrashPoints& operator=(const CrashPoints&) = delete;

  // One moment: what a kill -9 then leaves, whether it lies between two requests (a quiet
  // moment the path may rest at) and what it is, for the test's messages.
  struct Point {
    RedisOutage::Image image;
    bool quiet = false;
    std::string what;
  };

  // Takes a moment before and after every move of money or records from now on, until Stop.
  void Watch();
  void Stop() { ledger_->AroundEachMove(nullptr); }
  // Takes a quiet moment now, named `what`.
  void Mark(const std::string& what);
  // The path starts: a quiet moment before it, and Watch.
  void Begin() {
    Mark("before the path");
    Watch();
  }
  // The path ended: Stop, and a quiet moment after it.
  void End() {
    Stop();
    Mark("after the path");
  }

  // Replays every moment taken as a kill -9 and the next start's refund, and expects each to
  // leave no record, `before` in the ledger's accounts (the tables died with the process) and
  // the `accounts` (player, club) as a stop at one of the quiet moments around it leaves them.
  void ExpectEachStopAsAQuietOne(fund_type before,
                                 const std::vector<std::pair<int, int>>& accounts);

  // Every moment taken, in order.
  const std::vector<Point>& points() const { return points_; }
  // The quiet moments a dying process may be taken for at moment `n`: the last quiet one at
  // or before it and the first at or after it (one when `n` is quiet).
  std::vector<size_t> QuietAround(size_t n) const;

 private:
  RedisOutage* redis_;
  Ledger* ledger_;
  std::vector<Point> points_;
};

}  // namespace roomtest
