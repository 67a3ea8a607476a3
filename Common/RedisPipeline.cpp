#include "Common/RedisPipeline.h"

#include <utility>

size_t RedisPipeline::Add(redis::Command command) {
  pending_.push_back(client_->Send(std::move(command)));
  replies_.push_back(redis::Reply::Error("not sent"));
  return replies_.size() - 1;
}

void RedisPipeline::Run() {
  if (pending_.empty()) return;
  client_->SyncCommit(client_->reply_timeout());
  for (size_t n = 0; n < pending_.size(); ++n) {
    std::future<redis::Reply>& reply = pending_[n];
    if (!reply.valid()) continue;
    // Every reply that arrived in time is ready; the others' will never be waited for.
    if (reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      replies_[n] = reply.get();
    } else {
      replies_[n] = redis::Reply::Error("no reply within the time-out");
      std::future<redis::Reply> dropped = std::move(reply);
    }
  }
}
