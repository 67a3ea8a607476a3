/*
 * Gathers commands into batches, keeping earlier batches' replies in place so that numbers already
 * given out stay valid.
 */
#include "Common/RedisPipeline.h"

#include <utility>

size_t RedisPipeline::Add(redis::Command command) {
  commands_.push_back(std::move(command));
  replies_.push_back(redis::Reply::Error("not sent"));
  return replies_.size() - 1;
}

void RedisPipeline::Run() {
  if (commands_.empty()) return;
  std::vector<redis::Reply> replies = client_->CallAll(commands_, client_->reply_timeout());
  // With 5 replies held and 2 commands pending, the batch fills slots 3 and 4.
  const size_t first = replies_.size() - commands_.size();
  for (size_t n = 0; n < replies.size(); ++n) replies_[first + n] = std::move(replies[n]);
  commands_.clear();
}
