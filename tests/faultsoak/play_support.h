#pragma once
// What the plays of every game share: members logging in through the stand-in gateway, waiting
// for an answer, and reading the packets a member has not looked at yet.

#include <chrono>
#include <map>
#include <random>
#include <vector>

#include "tools/stand_in_gateway.h"

namespace faultsoak {

// How long a request waits for its answer.
constexpr std::chrono::seconds kAnswerWait(10);

// Every member of `members` logs in, as the gateway reports a log-in, and the server is given a
// moment to take them in.
void LogInAll(standin::StandInGateway& gateway, const std::vector<int>& members);

// The index of the first packet of `cmd` to `mid` at or after `from` once it came (kAnswerWait
// at most); -1 when none came.
int AwaitFrom(standin::StandInGateway& gateway, int mid, int cmd, size_t from);

// The packets to each member that the play has not looked at yet.
class Unseen {
 public:
  explicit Unseen(standin::StandInGateway& gateway) : gateway_(gateway) {}
  // The packets to `mid` since the last call for him.
  std::vector<standin::Delivery> Take(int mid);

 private:
  standin::StandInGateway& gateway_;
  std::map<int, size_t> seen_;
};

// The most packets of `cmd` that any of `members` received: how often something was told to
// everyone present (a member who left misses some).
size_t MostReceived(standin::StandInGateway& gateway, const std::vector<int>& members, int cmd);

// True `percent` times in a hundred.
bool Chance(std::mt19937& rng, int percent);
// One of `items`, drawn.
template <typename T>
const T& Pick(std::mt19937& rng, const std::vector<T>& items) {
  return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng)];
}

}  // namespace faultsoak
