#include "src/money/MoneyChanges.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "Common/func_log.h"
#include "src/money/AccountStore.h"
#include "src/ServerGlobals.h"

namespace {

struct Tracked {
  MoneyAccount account;
  std::vector<MoneyChanges::Then> then;
  MoneyChanges::Resolve resolve;
  std::vector<MoneyAccount> gated;  // beside `account` (Gate)

  bool Gates(const MoneyAccount& other) const {
    return account == other || std::find(gated.begin(), gated.end(), other) != gated.end();
  }
};

struct Owed {
  MoneyAccount account;
  MoneyChanges::Apply apply;
  std::function<void()> refused;
};

// A payment left to Retry: tried at the retry's next round after `wait` more rounds.
struct Waiting {
  std::string key;
  std::function<bool()> attempt;
  int pause = 1;  // rounds between two tries, doubled by each one that fails
  int wait = 0;
};

struct State {
  std::map<std::string, Tracked> tracked;  // by change id
  std::vector<Owed> owed;                  // credits waiting for their account to be found out
  std::vector<Waiting> waiting;            // payments a store could not take, oldest first
  MoneyChanges::Later later;
  bool retry_armed = false;
};

State& Get() {
  static State state;
  return state;
}

void ArmRetry() {
  State& state = Get();
  if (!state.later || state.retry_armed ||
      (state.tracked.empty() && state.owed.empty() && state.waiting.empty())) {
    return;
  }
  state.retry_armed = true;
  state.later(MoneyChanges::kRetryMs, [] {
    Get().retry_armed = false;
    MoneyChanges::SettleAll();
    ArmRetry();
  });
}

// Looks the tracked changes `accepts` chooses up, oldest first, and finishes those found out.
// Stops at the first the database cannot answer: the others would wait as long for nothing.
template <typename Accepts>
void LookUp(Accepts accepts) {
  std::vector<std::pair<std::string, MoneyChanges::Resolve>> ids;
  for (const auto& [id, tracked] : Get().tracked) {
    if (accepts(tracked)) ids.emplace_back(id, tracked.resolve);
  }
  for (const auto& [id, resolve] : ids) {
    if (Get().tracked.count(id) == 0) continue;  // found out by what an earlier one did
    const MoneyOutcome outcome = resolve ? resolve(id) : AccountStore::Get().ResolveChange(id);
    if (outcome == MoneyOutcome::kUnknown) return;
    auto found = Get().tracked.find(id);
    if (found == Get().tracked.end()) continue;
    Tracked done = std::move(found->second);
    Get().tracked.erase(found);
    // A payment waiting for its next try may have waited for this: it is tried at the next round.
    for (Waiting& payment : Get().waiting) payment.wait = 0;
    FLOG(INFO) << "money change found out, id:" << id << ",mid:" << done.account.mid
               << ",clubid:" << done.account.club_id << ",outcome:" << ToString(outcome);
    // Out of the map first: what runs may change this account's money again.
    for (const MoneyChanges::Then& then : done.then) {
      if (then) then(outcome);
    }
  }
}

// One attempt at an owed credit; a credit still owed afterwards is queued again.
MoneyOutcome Attempt(Owed owed) {
  if (MoneyChanges::Gated(owed.account)) {
    Get().owed.push_back(std::move(owed));
    ArmRetry();
    return MoneyOutcome::kUnknown;
  }
  const std::string id = MoneyChanges::NewId();
  const MoneyOutcome outcome = owed.apply(id);
  if (outcome == MoneyOutcome::kRefused) {
    FLOG(ERROR) << "owed credit refused, mid:" << owed.account.mid
                << ",clubid:" << owed.account.club_id << ",id:" << id;
    if (owed.refused) owed.refused();
  } else if (outcome == MoneyOutcome::kUnknown) {
    MoneyChanges::Also(id, [owed](MoneyOutcome found) {
      if (found == MoneyOutcome::kRefused) Attempt(owed);
    });
  }
  return outcome;
}

// Tries the waiting payments whose pause is over, once each; one still not done waits twice as
// long as before, up to the longest pause. True when none is left.
bool TryWaiting() {
  constexpr int kLongestPause = MoneyChanges::kLongestRetryMs / MoneyChanges::kRetryMs;
  std::vector<Waiting> waiting;
  waiting.swap(Get().waiting);
  std::vector<Waiting> left;
  for (Waiting& payment : waiting) {
    if (payment.wait > 0) {
      --payment.wait;
    } else if (payment.attempt()) {
      continue;
    } else {
      payment.pause = std::min(2 * payment.pause, kLongestPause);
      payment.wait = payment.pause - 1;
    }
    left.push_back(std::move(payment));
  }
  // Those a try gave meanwhile come after the older ones, and once by key.
  for (Waiting& given : Get().waiting) {
    const bool queued = !given.key.empty() && std::any_of(left.begin(), left.end(),
                                                           [&given](const Waiting& payment) {
                                                             return payment.key == given.key;
                                                           });
    if (!queued) left.push_back(std::move(given));
  }
  Get().waiting.swap(left);
  return Get().waiting.empty();
}

}  // namespace

const char* ToString(MoneyOutcome outcome) {
  switch (outcome) {
    case MoneyOutcome::kApplied:
      return "applied";
    case MoneyOutcome::kRefused:
      return "refused";
    case MoneyOutcome::kUnknown:
      return "unknown";
  }
  return "?";
}

std::string MoneyChanges::NewId() {
  static const uint64_t nonce = [] {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
  }();
  static uint64_t counter = 0;
  char id[64];
  std::snprintf(id, sizeof(id), "%d-%016" PRIx64 "-%" PRIu64, g_server_id, nonce, ++counter);
  return id;
}

void MoneyChanges::Track(const std::string& id, const MoneyAccount& account, Then then,
                         Resolve resolve) {
  Tracked& tracked = Get().tracked[id];
  tracked.account = account;
  tracked.then.push_back(std::move(then));
  if (resolve) tracked.resolve = std::move(resolve);
  FLOG(ERROR) << "money change outcome unknown, tracked until found out, id:" << id
              << ",mid:" << account.mid << ",clubid:" << account.club_id;
  ArmRetry();
}

bool MoneyChanges::Also(const std::string& id, Then then) {
  auto found = Get().tracked.find(id);
  if (found == Get().tracked.end()) return false;
  found->second.then.push_back(std::move(then));
  return true;
}

MoneyOutcome MoneyChanges::Owe(const MoneyAccount& account, Apply apply,
                               std::function<void()> refused) {
  return Attempt(Owed{account, std::move(apply), std::move(refused)});
}

void MoneyChanges::Retry(const std::string& key, std::function<bool()> attempt) {
  std::vector<Waiting>& waiting = Get().waiting;
  for (const Waiting& payment : waiting) {
    if (!key.empty() && payment.key == key) return;
  }
  waiting.push_back(Waiting{key, std::move(attempt)});
  ArmRetry();
}

bool MoneyChanges::Gate(const std::string& id, const MoneyAccount& account) {
  auto found = Get().tracked.find(id);
  if (found == Get().tracked.end()) return false;
  found->second.gated.push_back(account);
  return true;
}

bool MoneyChanges::Settle(const MoneyAccount& account) {
  if (!Gated(account)) return true;
  LookUp([&account](const Tracked& tracked) { return tracked.Gates(account); });
  return !Gated(account);
}

bool MoneyChanges::SettleAll() {
  LookUp([](const Tracked&) { return true; });
  std::vector<Owed> owed;
  owed.swap(Get().owed);
  for (Owed& credit : owed) Attempt(std::move(credit));
  const bool paid = TryWaiting();
  return Get().tracked.empty() && Get().owed.empty() && paid;
}

void MoneyChanges::RetryNow() {
  for (Waiting& payment : Get().waiting) payment.wait = 0;
  SettleAll();
  ArmRetry();
}

bool MoneyChanges::Gated(const MoneyAccount& account) {
  for (const auto& [id, tracked] : Get().tracked) {
    if (tracked.Gates(account)) return true;
  }
  return false;
}

size_t MoneyChanges::Count() {
  return Get().tracked.size() + Get().owed.size() + Get().waiting.size();
}

void MoneyChanges::SetLater(Later later) {
  Get().later = std::move(later);
  Get().retry_armed = false;
  ArmRetry();
}

bool MoneyChanges::Soon(std::function<void()> task) {
  if (!Get().later) return false;
  Get().later(0, std::move(task));
  return true;
}

void MoneyChanges::ForgetAll() {
  Get().tracked.clear();
  Get().owed.clear();
  Get().waiting.clear();
  Get().retry_armed = false;
}
