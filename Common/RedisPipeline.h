#pragma once
// Redis commands that belong together sent at once and waited for once: one round trip for
// all of them instead of one each. Every command still gets its own reply, checked by the
// caller as if it had been sent alone.
//
//   RedisPipeline pipeline(CRedisWrapper::getInstance()->GetRedisClient());
//   size_t first = pipeline.Add({"HMSET", key, "fund", "12.0"});
//   pipeline.Run();
//   if (!pipeline.ReplyOf(first).IsStatus()) ... that command failed ...
//
// For one thread at a time; the client is not owned.

#include <vector>

#include "Common/RedisClient.h"

class RedisPipeline {
 public:
  explicit RedisPipeline(redis::Client* client) : client_(client) {}

  // Queues `command`; nothing leaves before Run. Its number for ReplyOf.
  size_t Add(redis::Command command);
  size_t size() const { return replies_.size(); }

  // Sends every command queued since the last Run and waits at most the client's reply
  // time-out for all their replies, from the calling thread when the client has nothing else
  // outstanding. A command not answered in time gets an error reply; the late reply is
  // dropped.
  void Run();

  // The reply of command `n` after Run: the server's, or an error reply saying why there is
  // none (not connected, no reply in time).
  const redis::Reply& ReplyOf(size_t n) const { return replies_[n]; }
  // Every command's reply, in the order they were added.
  const std::vector<redis::Reply>& replies() const { return replies_; }

 private:
  redis::Client* client_;
  std::vector<redis::Command> commands_;  // added since the last Run
  std::vector<redis::Reply> replies_;     // one for every command added
};
