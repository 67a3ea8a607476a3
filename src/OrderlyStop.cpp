#include "src/OrderlyStop.h"

#include <glog/logging.h>

#include <utility>

#include "Common/GwConnector.h"
#include "src/money/AccountRecords.h"
#include "src/money/KnownFunds.h"
#include "src/RecordWorker.h"

namespace {

// How often the stop looks again while it waits.
constexpr std::chrono::milliseconds kLookAgain{10};
// How often it sends again the marks of money records that failed (the database refusing them
// at once must not be asked a hundred times a second).
constexpr std::chrono::milliseconds kMarkAgain{100};

}  // namespace

OrderlyStop::OrderlyStop(boost::asio::io_service& ios) : ios_(ios), timer_(ios) {}

void OrderlyStop::Begin(std::function<void()> last, std::chrono::milliseconds bound) {
  if (begun_) return;
  begun_ = true;
  last_ = std::move(last);
  bound_ = bound;
  const auto now = std::chrono::steady_clock::now();
  deadline_ = now + bound;
  // A worker that keeps its records past three quarters of the bound leaves the rest of it to
  // the links, for the last words at least.
  last_words_due_ = now + bound * 3 / 4;
  // Records held for a fund whose reading failed go out if it can be read now; the marks of
  // money records sent that failed are sent again at once, so that the next start sends none
  // of those records again.
  KnownFunds::AskAgain();
  mark_again_at_ = now;
  Check();
}

void OrderlyStop::Check() {
  const auto now = std::chrono::steady_clock::now();
  const bool late = now >= deadline_;
  if (now >= mark_again_at_) {
    MarkRecordedAgain();
    mark_again_at_ = now + kMarkAgain;
  }
  // The last words follow every record of the worker's: they say the server stopped.
  const bool records_out = RecordWorker::Get().Pending() == 0 && KnownFunds::Held() == 0;
  if (last_ && (records_out || now >= last_words_due_)) {
    std::exchange(last_, nullptr)();
  }
  const size_t jobs = RecordWorker::Get().Pending();
  const size_t held = KnownFunds::Held();
  const size_t unmarked = UnmarkedRecords();
  const size_t packets = GwConnector::getInstance()->UnsentPackets();
  if (jobs == 0 && held == 0 && unmarked == 0 && packets == 0) return ios_.stop();
  if (late) {
    LOG(ERROR) << "stop: not everything was sent within " << bound_.count()
               << " ms, record jobs not done:" << jobs << ", records held for an unknown fund:"
               << held << ", records not marked sent:" << unmarked
               << ", packets not written:" << packets;
    return ios_.stop();
  }
  timer_.expires_after(kLookAgain);
  timer_.async_wait([this](const boost::system::error_code& error) {
    if (!error) Check();
  });
}
