/*
 * Asks Redis for its two append-only settings and turns the replies into at most one log line.
 * CheckPersistence does the round trip and the logging; PersistenceLineOf decides from the replies
 * alone, so it can be called without a connection.
 */
#include "Common/RedisPersistence.h"

#include <vector>

#include "Common/func_log.h"

namespace redis {

namespace {

// The value a CONFIG GET reply gives its one setting ([name, value]); false, with what Redis
// answered instead in *why, when it gives none.
bool ValueOf(const Reply& reply, std::string* value, std::string* why) {
  // AsArray is empty for a reply of another type, so the size test guards pair[1].
  const std::vector<Reply>& pair = reply.AsArray();
  if (reply.IsArray() && pair.size() == 2 && pair[1].IsString()) {
    *value = pair[1].AsString();
    return true;
  }
  *why = reply.IsError() ? "exception:" + reply.AsString() : "reply:" + reply.ToString();
  return false;
}

}  // namespace

std::string PersistenceLineOf(const Reply& appendonly, const Reply& appendfsync) {
  std::string only;
  std::string fsync;
  std::string why;
  // Stops at the first setting that cannot be read, so why describes that one.
  if (!ValueOf(appendonly, &only, &why) || !ValueOf(appendfsync, &fsync, &why)) {
    return "Redis persistence not read, whether a crash of Redis may bring back older fund "
           "records is unknown, " + why;
  }
  std::string setting;
  // appendfsync counts only once appendonly is "yes": "no" with "always" still gives
  // "appendonly:no".
  if (only != "yes") {
    setting = "appendonly:" + only;
  } else if (fsync != "always") {
    setting = "appendfsync:" + fsync;
  } else {
    return "";
  }
  return "Redis may lose acknowledged writes, a crash of Redis or of its machine may bring back "
         "older fund records, which the next start refunds, " + setting +
         " (the money needs appendonly yes with appendfsync always)";
}

void CheckPersistence(Client& client) {
  const std::vector<Reply> replies = client.CallAll(
      {{"CONFIG", "GET", "appendonly"}, {"CONFIG", "GET", "appendfsync"}}, client.reply_timeout());
  // Indexing is sound because CallAll gives one reply for each command, an error reply where none
  // came.
  const std::string line = PersistenceLineOf(replies[0], replies[1]);
  if (!line.empty()) FLOG(ERROR) << line;
}

}  // namespace redis
