/*
 * Tells of lost Redis data by comparing, on each pass of one thread's loop, the server's run id
 * and a marker key with what the last answered pass left. Run alternates Check with a timed wait;
 * CheckNow and the destructor only set a flag under mu_ and wake that wait. No Redis call or
 * callback is made with mu_ held, so CheckNow does not block on a slow server.
 */
#include "Common/RedisLossCheck.h"

#include <utility>
#include <vector>

#include "Common/func_log.h"

namespace {

// The run id an INFO reply names ("run_id:<hex>"); "" when it names none (a proxy may not).
std::string RunIdOf(const std::string& info) {
  const std::string field = "run_id:";
  const size_t at = info.find(field);
  if (at == std::string::npos) return "";
  const size_t from = at + field.size();
  // For "run_id:ab12\r\n", from is 7 and the line end is at 11, which gives the 4 characters
  // "ab12". With no line end, the count is at least what remains, so substr takes the rest.
  return info.substr(from, info.find_first_of("\r\n", from) - from);
}

}  // namespace

RedisLossCheck::RedisLossCheck(redis::Aside where, std::string mark, std::string value,
                               std::function<void(const std::string& why)> lost,
                               std::chrono::milliseconds period)
    : mark_(std::move(mark)),
      value_(std::move(value)),
      lost_(std::move(lost)),
      period_(period),
      link_(std::move(where)),
      thread_(&RedisLossCheck::Run, this) {}

RedisLossCheck::~RedisLossCheck() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for a running lost_ too, so lost_ must not destroy this object: a thread cannot join
  // itself.
  thread_.join();
}

void RedisLossCheck::CheckNow() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    now_ = true;
  }
  wake_.notify_all();
}

void RedisLossCheck::Run() {
  for (;;) {
    Check();
    std::unique_lock<std::mutex> lock(mu_);
    // The flags are tested before waiting, so a CheckNow made while Check was running still brings
    // the next pass at once.
    wake_.wait_for(lock, period_, [this] { return stopping_ || now_; });
    if (stopping_) return;
    now_ = false;
  }
}

void RedisLossCheck::Check() {
  std::vector<redis::Reply> replies;
  std::string why;
  if (!link_.Run({{"INFO", "server"}, {"GET", mark_}}, &replies, &why) ||
      replies[0].IsError() || replies[1].IsError()) {
    // Leaves run_id_ as it was, so a restart during an outage still shows as a changed id on the
    // next answered pass.
    return;  // no answer to go by
  }
  const std::string run_id = RunIdOf(replies[0].AsString());
  const bool first = !answered_;
  answered_ = true;
  std::string lost;
  if (!first && run_id != run_id_) {
    lost = "its run id changed from " + run_id_ + " to " + run_id;
  } else if (!replies[1].IsString() || replies[1].AsString() != value_) {
    lost = first ? "no mark of this run yet" : "the mark of this run is gone";
  }
  run_id_ = run_id;
  if (lost.empty()) return;
  std::vector<redis::Reply> set;
  const bool marked =
      link_.Run({{"SET", mark_, value_}}, &set, &why) && set[0].IsStatus();
  if (!marked && told_unmarked_) return;
  told_unmarked_ = !marked;
  if (first) {
    FLOG(INFO) << "Redis checked for losses, " << lost << ", mark:" << mark_;
  } else {
    FLOG(ERROR) << "Redis may have lost what it held: " << lost << ", mark:" << mark_;
  }
  lost_(lost);
}
