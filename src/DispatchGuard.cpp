/*
 * Keeps the process-wide count and the single observer behind the guard, and reports each caught
 * exception to both.
 */
#include "src/DispatchGuard.h"

#include <utility>

#include "Common/func_log.h"

namespace {

uint64_t caught = 0;
DispatchGuard::Observer observer;

}  // namespace

DispatchGuard::Observer DispatchGuard::SetObserver(Observer next) {
  // After the swap next holds the former observer, so a caller can restore it later.
  std::swap(observer, next);
  return next;
}

uint64_t DispatchGuard::CaughtCount() { return caught; }

void DispatchGuard::Report(const GuardedRequest& request, const std::string& what) {
  ++caught;
  FLOG_AS(ERROR, "DispatchGuard") << "request failed, cmd:=" << request.cmd
                                  << ", mid:=" << request.sender
                                  << ", roomid:=" << request.room << ", exception:=" << what;
  // Calling an empty std::function would throw.
  if (observer) observer(request, what);
}
