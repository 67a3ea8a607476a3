#include "src/KnownFunds.h"

#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>

#include "Common/func_log.h"
#include "src/AccountStore.h"

namespace {

struct Fund {
  bool known = false;
  fund_type fund = 0;
  std::deque<KnownFunds::Send> held;  // records waiting for the fund, in the order made
  uint64_t stamp = 0;                 // Stamp() of the last thing noted or asked of the fund
};

// A new number for every change, reading, loss and request noted: a reading answers for the
// fund only when nothing was noted since it was asked.
uint64_t Stamp() {
  static uint64_t last = 0;
  return ++last;
}

// (mid, club) -> what is known of that fund.
std::map<std::pair<int, int>, Fund>& Funds() {
  static std::map<std::pair<int, int>, Fund> funds;
  return funds;
}

// The fund is `fund` now: the held records go out with it, in order.
void Known(Fund& entry, fund_type fund) {
  entry.stamp = Stamp();
  entry.known = true;
  entry.fund = fund;
  while (!entry.held.empty()) {
    KnownFunds::Send send = std::move(entry.held.front());
    entry.held.pop_front();
    send(fund);
  }
}

// Reads the member's fund aside, so that no table waits, to send what is held for it. A
// reading made while something else moved the fund may be from before or after that move: only
// one with nothing noted since it was asked counts (a change meanwhile has released the held
// records itself).
void Ask(int mid, int club_id, Fund& entry) {
  entry.stamp = Stamp();
  const uint64_t asked_at = entry.stamp;
  AccountStore::Get().ReadClubFundAside(mid, club_id, [mid, club_id, asked_at](bool read,
                                                                              fund_type fund) {
    auto found = Funds().find({mid, club_id});
    if (found == Funds().end() || found->second.stamp != asked_at) return;
    if (read) {
      Known(found->second, fund);
      return;
    }
    FLOG_AS(ERROR, "KnownFunds") << "fund of mid:" << mid << " club:" << club_id
                                 << " not read, records held until it is known:"
                                 << found->second.held.size();
  });
}

}  // namespace

void KnownFunds::Changed(int mid, int club_id, fund_type change, fund_type after) {
  Fund& entry = Funds()[{mid, club_id}];
  // Nothing else moved the fund since the held moves: it stood at what this change started from.
  if (!entry.held.empty()) Known(entry, after - change);
  Known(entry, after);
}

void KnownFunds::Read(int mid, int club_id, fund_type fund) {
  Known(Funds()[{mid, club_id}], fund);
}

void KnownFunds::Forget(int mid, int club_id) {
  auto found = Funds().find({mid, club_id});
  if (found == Funds().end()) return;
  if (found->second.held.empty()) {
    Funds().erase(found);
    return;
  }
  found->second.stamp = Stamp();
  found->second.known = false;
}

void KnownFunds::ForgetPlayer(int mid) {
  auto& funds = Funds();
  for (auto it = funds.lower_bound({mid, INT_MIN}); it != funds.end() && it->first.first == mid;) {
    if (it->second.held.empty()) {
      it = funds.erase(it);
    } else {
      it->second.stamp = Stamp();
      it->second.known = false;
      ++it;
    }
  }
}

void KnownFunds::Record(int mid, int club_id, Send send) {
  Fund& entry = Funds()[{mid, club_id}];
  if (entry.known && entry.held.empty()) {
    send(entry.fund);
    return;
  }
  entry.held.push_back(std::move(send));
  if (entry.known) return;  // behind records that wait already
  Ask(mid, club_id, entry);
}

size_t KnownFunds::Held() {
  size_t held = 0;
  for (const auto& fund : Funds()) held += fund.second.held.size();
  return held;
}

void KnownFunds::AskAgain() {
  for (auto& fund : Funds()) {
    if (!fund.second.known && !fund.second.held.empty()) {
      Ask(fund.first.first, fund.first.second, fund.second);
    }
  }
}
