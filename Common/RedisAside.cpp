#include "Common/RedisAside.h"

#include <hiredis/hiredis.h>

namespace redis {

bool RunAside(const Aside& aside, const std::vector<Command>& commands, std::vector<Reply>* replies,
              std::string* why) {
  replies->clear();
  const timeval bound = {1, 0};
  redisContext* ctx = redisConnectWithTimeout(aside.host.c_str(), aside.port, bound);
  if (ctx == nullptr || ctx->err != 0) {
    *why = ctx == nullptr ? "out of memory" : ctx->errstr;
    if (ctx != nullptr) redisFree(ctx);
    return false;
  }
  redisSetTimeout(ctx, bound);
  std::vector<Command> sent;
  if (!aside.password.empty()) sent.push_back({"AUTH", aside.password});
  sent.insert(sent.end(), commands.begin(), commands.end());
  bool answered = true;
  for (const Command& command : sent) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& arg : command) {
      argv.push_back(arg.data());
      lengths.push_back(arg.size());
    }
    auto* reply = static_cast<redisReply*>(
        redisCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    if (reply == nullptr) {
      *why = ctx->errstr;
      answered = false;
      break;
    }
    replies->push_back(Reply::FromHiredis(reply));
    freeReplyObject(reply);
  }
  redisFree(ctx);
  // The answer to AUTH is not the caller's.
  if (answered && !aside.password.empty()) replies->erase(replies->begin());
  return answered;
}

}  // namespace redis
