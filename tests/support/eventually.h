#pragma once
// Waits for something another thread or process brings about, without a fixed sleep.

#include <chrono>
#include <thread>

namespace testsupport {

// Calls `attempt` every 50 ms until it returns true (then true) or `limit` has passed
// (then false).
template <typename Attempt>
bool Eventually(Attempt attempt, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (attempt()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace testsupport
