#pragma once
// Whether Redis may have lost what this run wrote in it while the event loop's link to it
// stayed up, checked off the loop: every second, and at once when asked (the wrapper asks on
// each new link), a thread of its own reads on a connection of its own (AsideLink: one kept while
// it answers, made again within the check when Redis closed it, as a restart does) Redis's run id
// and a key of this run's own, the mark, which holds a value of this run's own. A run id other
// than the one read before (Redis restarted, or a proxy reaches another server now) or the mark
// no longer holding that value (an operator emptied Redis) is told. The mark is written again
// first, so that a loss after the one told is found as well; the first check finds no mark of
// this run and tells too, since nothing written before it is vouched for. A check that gets no
// answer tells nothing: the loop's link tells a Redis that goes away. A mark Redis refuses to
// take is told once, and once more when it takes it.
//
//   RedisLossCheck check({"127.0.0.1", 6379, ""}, "REDIS_LOSS_MARK:12", run_value,
//                        [loop](const std::string& why) { ... hand the loop the catch-up ... });
//
// `lost` runs on the check's thread, never two at once, never after the destructor returns.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Common/RedisAside.h"

class RedisLossCheck {
 public:
  // Starts checking Redis at `where`, the mark being key `mark` holding `value`.
  RedisLossCheck(redis::Aside where, std::string mark, std::string value,
                 std::function<void(const std::string& why)> lost,
                 std::chrono::milliseconds period = std::chrono::seconds(1));
  // Ends the thread once a check under way is done.
  ~RedisLossCheck();
  RedisLossCheck(const RedisLossCheck&) = delete;
  RedisLossCheck& operator=(const RedisLossCheck&) = delete;

  // The next check comes at once rather than at the end of the period. From any thread.
  void CheckNow();

 private:
  void Run();
  // One check, telling what it finds.
  void Check();

  const std::string mark_;
  const std::string value_;
  const std::function<void(const std::string&)> lost_;
  const std::chrono::milliseconds period_;
  // The check's thread only.
  redis::AsideLink link_;
  bool answered_ = false;       // a check got an answer
  std::string run_id_;          // as the last answered check read it
  bool told_unmarked_ = false;  // a loss was told while Redis did not take the mark

  std::mutex mu_;
  std::condition_variable wake_;
  bool now_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once everything above is set
};
