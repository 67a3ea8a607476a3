/*
 * Answers from one process-wide state whether a fund record is this run's to write, by a test that
 * turns round with the stage: while checking, a record must be in the set of those checked; once
 * listed, it must be absent from the set of those left. Install starts the checking and Listed
 * ends it, while MakeOurs hands a record to this run in either stage. Refunds without an answer
 * sit in a map of their own, which Install does not touch.
 */
#include "src/money/EarlierRecords.h"

#include <map>
#include <set>
#include <utility>

#include "Common/func_log.h"
#include "src/money/AccountStore.h"

namespace fund_records {

namespace {

enum class Stage { kUnchecked, kChecking, kListed };

// A refund whose answer was lost.
struct Refund {
  std::string id;
  fund_type amount;
};

struct State {
  Stage stage = Stage::kUnchecked;
  EarlierRecords::Settle settle;
  std::set<RecordId> checked;  // checking: the records this run checked or wrote
  std::set<RecordId> left;     // listed: the earlier runs' records not settled yet
  std::set<RecordId> kept;     // earlier runs' records read and not settled yet
  std::map<std::string, Refund> refunds;  // by key
};

State& Get() {
  static State state;
  return state;
}

}  // namespace

bool RecordIdOf(const std::string& key, RecordId* id) {
  if (AccountStore::ParseTableFundKey(key, &id->club_id, &id->mid, &id->gold_type)) return true;
  FLOG(ERROR) << "not a fund record of this server, left as it is, key:" << key;
  return false;
}

void EarlierRecords::Install(Settle settle) {
  State& state = Get();
  state.stage = settle ? Stage::kChecking : Stage::kUnchecked;
  state.settle = std::move(settle);
  state.checked.clear();
  state.left.clear();
  state.kept.clear();
}

void EarlierRecords::Listed(const std::vector<std::string>& left) {
  State& state = Get();
  if (state.stage != Stage::kChecking) return;
  for (const std::string& key : left) {
    RecordId id{};
    if (RecordIdOf(key, &id) && state.checked.count(id) == 0) state.left.insert(id);
  }
  // A record read before Redis lost it is still owed, listed or not.
  state.left.insert(state.kept.begin(), state.kept.end());
  // Absence from `left` now means ours, so the checked ones need no remembering: with A checked
  // and A and B listed, `left` holds only B, and a record D never seen is ours too.
  state.checked.clear();
  state.stage = Stage::kListed;
}

bool EarlierRecords::Installed() { return Get().stage != Stage::kUnchecked; }

bool EarlierRecords::AllKnown() { return Get().stage == Stage::kListed; }

bool EarlierRecords::Ours(const RecordId& id) {
  const State& state = Get();
  switch (state.stage) {
    case Stage::kUnchecked:
      return true;
    case Stage::kChecking:
      return state.checked.count(id) != 0;
    case Stage::kListed:
      return state.left.count(id) == 0;
  }
  return false;
}

void EarlierRecords::MakeOurs(const RecordId& id) {
  State& state = Get();
  if (state.stage == Stage::kChecking) state.checked.insert(id);
  if (state.stage == Stage::kListed) state.left.erase(id);
  state.kept.erase(id);
}

void EarlierRecords::Keep(const RecordId& id) {
  State& state = Get();
  // Keeps `kept` and this run's records apart: MakeOurs takes a record out of `kept`, and this
  // test stops a later Keep from putting it back.
  if (state.stage == Stage::kUnchecked || Ours(id)) return;
  state.kept.insert(id);
}

bool EarlierRecords::Kept(const RecordId& id) { return Get().kept.count(id) != 0; }

bool EarlierRecords::WrittenAgain(const RecordId& id) { return Ours(id) || Kept(id); }

bool EarlierRecords::SettleEarlier(const std::string& key) {
  const Settle& settle = Get().settle;
  // Tested first because calling an empty std::function throws.
  return settle && settle(key);
}

void EarlierRecords::RefundUnknown(const std::string& key, const std::string& id,
                                   fund_type amount) {
  // One refund per key: a later one under the same key replaces the earlier id and amount.
  Get().refunds[key] = Refund{id, amount};
}

bool EarlierRecords::RefundUnderWay(const std::string& key, std::string* id, fund_type* amount) {
  const auto found = Get().refunds.find(key);
  if (found == Get().refunds.end()) return false;
  *id = found->second.id;
  *amount = found->second.amount;
  return true;
}

void EarlierRecords::RefundFound(const std::string& key) { Get().refunds.erase(key); }

void EarlierRecords::Forget() { Get() = State(); }

}  // namespace fund_records
