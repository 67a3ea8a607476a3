#include "src/money/KnownFunds.h"

#include <climits>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <utility>

#include "Common/func_log.h"
#include "src/money/AccountStore.h"

namespace {

using Key = std::pair<int, int>;  // (mid, club)

struct Fund {
  bool known = false;
  fund_type fund = 0;
  std::deque<KnownFunds::Send> held;  // records waiting for the fund, in the order made
  uint64_t stamp = 0;                 // Stamp() of the last thing noted or asked of the fund
  std::list<Key>::iterator use;       // its place in Uses()
};

// A new number for every change, reading, loss and request noted: a reading answers for the
// fund only when nothing was noted since it was asked.
uint64_t Stamp() {
  static uint64_t last = 0;
  return ++last;
}

// What is known of each fund.
std::map<Key, Fund>& Funds() {
  static std::map<Key, Fund> funds;
  return funds;
}

// The funds by their last use, the longest unused first.
std::list<Key>& Uses() {
  static std::list<Key> uses;
  return uses;
}

void Erase(std::map<Key, Fund>::iterator entry) {
  Uses().erase(entry->second.use);
  Funds().erase(entry);
}

// Forgets the funds longest unused while more than kMostKept are known, never one that records
// wait for, nor `kept`.
void Bound(const Key& kept) {
  for (auto use = Uses().begin(); Funds().size() > KnownFunds::kMostKept && use != Uses().end();) {
    const auto entry = Funds().find(*use);
    ++use;
    if (entry->first != kept && entry->second.held.empty()) Erase(entry);
  }
}

// The fund's entry, used now; made (unknown) when there is none.
Fund& EntryOf(int mid, int club_id) {
  const auto [entry, made] = Funds().try_emplace(Key{mid, club_id});
  if (made) {
    entry->second.use = Uses().insert(Uses().end(), entry->first);
    Bound(entry->first);
  } else {
    Uses().splice(Uses().end(), Uses(), entry->second.use);
  }
  return entry->second;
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
  Fund& entry = EntryOf(mid, club_id);
  // Nothing else moved the fund since the held moves: it stood at what this change started from.
  if (!entry.held.empty()) Known(entry, after - change);
  Known(entry, after);
}

void KnownFunds::Read(int mid, int club_id, fund_type fund) {
  Known(EntryOf(mid, club_id), fund);
}

void KnownFunds::Forget(int mid, int club_id) {
  auto found = Funds().find({mid, club_id});
  if (found == Funds().end()) return;
  if (found->second.held.empty()) {
    Erase(found);
    return;
  }
  found->second.stamp = Stamp();
  found->second.known = false;
}

void KnownFunds::ForgetPlayer(int mid) {
  auto& funds = Funds();
  for (auto it = funds.lower_bound({mid, INT_MIN}); it != funds.end() && it->first.first == mid;) {
    if (it->second.held.empty()) {
      Erase(it++);
    } else {
      it->second.stamp = Stamp();
      it->second.known = false;
      ++it;
    }
  }
}

void KnownFunds::Record(int mid, int club_id, Send send) {
  Fund& entry = EntryOf(mid, club_id);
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
