/*
 * Decides in the constructor whether a sender may have another line, collects the text, and writes
 * it in Write at a level that depends on the sender's kind.
 */
#include "src/RefusalLine.h"

#include <chrono>
#include <string>

#include "Common/common.pb.h"
#include "Common/func_log.h"
#include "src/LogRateLimit.h"
#include "src/PlayerInterface.h"

namespace {

// One count for the whole process: a sender's lines are bounded wherever he is refused.
LogRateLimit& Limit() {
  static LogRateLimit limit(RefusalLine::kLinesPerMinute, std::chrono::minutes(1));
  return limit;
}

}  // namespace

RefusalLine::RefusalLine(int src_type, int64_t src_id, const char* function)
    : function_(function), from_client_(src_type == common::emEpType_Client) {
  // Type in the upper half, id in the lower; the unsigned cast keeps a negative id from
  // overwriting the type. Type 2 with id 7 gives 8589934599.
  const int64_t sender = (static_cast<int64_t>(src_type) << 32) | static_cast<uint32_t>(src_id);
  open_ = Limit().Allow(sender, &held_back_);
}

RefusalLine::RefusalLine(int64_t mid, const char* function)
    : RefusalLine(common::emEpType_Client, mid, function) {}

RefusalLine::RefusalLine(PlayerInterface* player, const char* function)
    : RefusalLine(common::emEpType_Client, player == nullptr ? 0 : player->GetUID(), function) {}

void RefusalLine::ForgetAll() { Limit().ForgetAll(); }

void RefusalLine::Write() {
  if (!open_) return;
  // Closing the line also ends the macro's for loop after one pass.
  open_ = false;
  std::string line = text_.str();
  if (held_back_ > 0) line += ", not logged since the last line:" + std::to_string(held_back_);
  if (from_client_) {
    FLOG_AS(WARNING, function_) << line;
  } else {
    FLOG_AS(ERROR, function_) << line;
  }
}
