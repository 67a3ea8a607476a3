#pragma once
// Whether Redis keeps every write it acknowledged when it or its machine crashes: only an
// append-only file written to disk before each answer does (appendonly yes, appendfsync always).
// Otherwise a Redis that comes back may hold what it held some time before, and the fund records
// there are what the next start refunds. Read once at the start and told in one log line when
// it is not so; nothing is changed in Redis.
//
//   redis::CheckPersistence(*CRedisWrapper::getInstance()->GetRedisClient());

#include <string>

#include "Common/RedisClient.h"
#include "Common/RedisReply.h"

namespace redis {

// The ERROR line for Redis's replies to CONFIG GET appendonly and CONFIG GET appendfsync: ""
// when an acknowledged write survives a crash; naming the setting ("appendonly:no", else
// "appendfsync:everysec" and the like) when it may not; saying the settings were not read when a
// reply holds no value (CONFIG renamed or disabled, a user without the right to it, no reply in
// time), as the money's safety is not known then.
std::string PersistenceLineOf(const Reply& appendonly, const Reply& appendfsync);

// Reads both settings over `client` in one round trip, waiting at most its reply time-out, and
// writes PersistenceLineOf's line. On the thread that makes the client's calls.
void CheckPersistence(Client& client);

}  // namespace redis
