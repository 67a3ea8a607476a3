#include "src/PlayerCountries.h"

#include "Common/RedisWrapper.h"
#include "Common/func_log.h"

std::unordered_map<int, PlayerCountries::Entry>& PlayerCountries::Entries() {
  static std::unordered_map<int, Entry> entries;
  return entries;
}

std::string PlayerCountries::Of(int mid) {
  const auto now = std::chrono::steady_clock::now();
  auto& entries = Entries();
  const auto found = entries.find(mid);
  if (found != entries.end() && now - found->second.read_at < kMaxAge) {
    return found->second.country;
  }
  const std::string key = CRedisWrapper::kKey_UserBasicInfo + std::to_string(mid);
  const redis::Reply reply =
      CRedisWrapper::getInstance()->GetRedisClient()->Call({"HGET", key, "parent_country"});
  // A null reply is a player without a country, which is worth keeping as well.
  if (!reply.IsString() && !reply.IsNull()) {
    FLOG_AS(ERROR, "hget") << "key:" << key << ",exception:" << reply.AsString();
    return "";
  }
  const std::string country = reply.IsString() ? reply.AsString() : "";
  entries[mid] = Entry{country, now};
  return country;
}

void PlayerCountries::Forget(int mid) { Entries().erase(mid); }
