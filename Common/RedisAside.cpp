/*
 * Runs batches of commands over a blocking hiredis connection that stays open between batches. Run
 * opens the connection if there is none, Send exchanges the commands one at a time, and a failure
 * in either closes it, so a non-null ctx_ between calls means the last exchange worked. The
 * one-second bound applies to each wait, not to the batch.
 */
#include "Common/RedisAside.h"

#include <hiredis/hiredis.h>

#include <cerrno>

namespace redis {

namespace {

const timeval kBound = {1, 0};

}  // namespace

AsideLink::~AsideLink() { Close(); }

bool AsideLink::Run(const std::vector<Command>& commands, std::vector<Reply>* replies,
                    std::string* why) {
  replies->clear();
  const bool kept = ctx_ != nullptr;
  if (!kept && !Connect(why)) return false;
  bool late = false;
  if (Send(commands, replies, &late, why)) return true;
  // Only a kept connection that failed without timing out gets a second try; Send has already
  // closed it, so Connect can overwrite ctx_ without a leak.
  return kept && !late && Connect(why) && Send(commands, replies, &late, why);
}

bool AsideLink::Connect(std::string* why) {
  ctx_ = redisConnectWithTimeout(where_.host.c_str(), where_.port, kBound);
  if (ctx_ == nullptr || ctx_->err != 0) {
    *why = ctx_ == nullptr ? "out of memory" : ctx_->errstr;
    Close();
    return false;
  }
  redisSetTimeout(ctx_, kBound);
  if (where_.password.empty()) return true;
  // The answer to AUTH is not the caller's: a refusal shows in the replies to the commands.
  std::vector<Reply> auth;
  bool late = false;
  return Send({{"AUTH", where_.password}}, &auth, &late, why);
}

bool AsideLink::Send(const std::vector<Command>& commands, std::vector<Reply>* replies,
                     bool* late, std::string* why) {
  // On the second try this discards replies from the first: one reply before the failure and three
  // after would otherwise give four for three commands.
  replies->clear();
  for (const Command& command : commands) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& arg : command) {
      argv.push_back(arg.data());
      lengths.push_back(arg.size());
    }
    auto* reply = static_cast<redisReply*>(
        redisCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    if (reply == nullptr) {
      // The socket's time-out: the read or write found nothing to do in time.
      *late = ctx_->err == REDIS_ERR_IO && (errno == EAGAIN || errno == EWOULDBLOCK);
      *why = ctx_->errstr;
      Close();
      return false;
    }
    replies->push_back(Reply::FromHiredis(reply));
    freeReplyObject(reply);
  }
  return true;
}

void AsideLink::Close() {
  if (ctx_ != nullptr) redisFree(ctx_);
  ctx_ = nullptr;
}

}  // namespace redis
