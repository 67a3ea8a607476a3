#include "harness/database_stall.h"

#include "harness/watched_store.h"
#include "src/money/MoneyChanges.h"

namespace roomtest {
namespace {

// What the money layer logs when a change's answer was lost (the account store's, the pools'),
// and when its look-up could not be made.
bool AnswerLost(const std::string& line) {
  return line.find(",outcome unknown") != std::string::npos ||
         line.find("pool change failed") != std::string::npos;
}
bool LookUpFailed(const std::string& line) {
  return line.find("change not looked up") != std::string::npos;
}

}  // namespace

const char* Describe(Stall stall) {
  switch (stall) {
    case Stall::kStatement:
      return "the database stalls across the statement";
    case Stall::kLookUp:
      return "the database stalls across the statement and its look-up";
    case Stall::kRetry:
      return "the database stalls across the statement, its look-up and the retry's first round";
  }
  return "?";
}

std::string TestNameOf(Stall stall) {
  static const char* const kNames[] = {"Statement", "LookUp", "Retry"};
  return kNames[static_cast<int>(stall)];
}

void PrintTo(Stall stall, std::ostream* out) { *out << TestNameOf(stall); }

// The store laid over the installed one until the pause begins, just before a change.
class DatabaseStall::Watch : public WatchedStore {
 public:
  Watch(DatabaseStall* stall, AccountStore* below) : WatchedStore(below), stall_(stall) {}

 protected:
  void Before(Move move, const std::string&) override {
    if (move != Move::kRecords) stall_->Begin();
  }

 private:
  DatabaseStall* stall_;
};

DatabaseStall::DatabaseStall(MoneyFaults* money, Stall moment, From from)
    : money_(money), moment_(moment) {
  google::AddLogSink(this);
  if (from == From::kNow) {
    Begin();
    return;
  }
  watch_ = std::make_unique<Watch>(this, &AccountStore::Get());
  store_ = AccountStore::Install(watch_.get());
}

DatabaseStall::~DatabaseStall() {
  google::RemoveLogSink(this);
  if (!begun_ && watch_ != nullptr) AccountStore::Install(store_);  // no change came
  std::lock_guard<std::mutex> lock(mu_);
  Resume();
}

void DatabaseStall::Begin() {
  if (begun_) return;
  begun_ = true;
  // The change under way goes on through the watch; what it leaves for later finds the store.
  if (watch_ != nullptr) AccountStore::Install(store_);
  money_->PauseDatabase();
}

bool DatabaseStall::PathDone() {
  bool lost = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    lost = lost_;
  }
  // The retry's look-ups meet the paused server and are given up as the path's was.
  if (moment_ == Stall::kRetry && lost) MoneyChanges::SettleAll();
  std::lock_guard<std::mutex> lock(mu_);
  Resume();
  return lost;
}

void DatabaseStall::send(google::LogSeverity, const char*, const char*, int, const struct ::tm*,
                         const char* message, size_t message_len) {
  const std::string line(message, message_len);
  std::lock_guard<std::mutex> lock(mu_);
  if (resumed_) return;
  if (!lost_ && AnswerLost(line)) {
    lost_ = true;
    if (moment_ == Stall::kStatement) Resume();
  } else if (lost_ && moment_ == Stall::kLookUp && LookUpFailed(line)) {
    Resume();
  }
}

void DatabaseStall::Resume() {
  if (!begun_ || resumed_) return;
  resumed_ = true;
  money_->ResumeDatabase();
}

}  // namespace roomtest
