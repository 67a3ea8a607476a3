/*
 * Keeps cache entries and Redis values in standard maps, so a test can arrange data, run the data
 * layer against it and look at what was left behind. Each Redis command starts in Begin, which
 * notes it and applies the two failure switches before the maps are touched. A command goes on
 * only while the code it gets back is kData. Strings and sets live in separate maps, so unlike a
 * real server nothing stops one key from being in both.
 */
#pragma once
// In-memory stand-ins for the data layer's cache and Redis back ends.

#include <ctime>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/MemcacheHandler.h"
#include "db/RedisRequests.h"

namespace dbtest {

// A cache that keeps every entry, remembers the expiry it was given and can refuse stores.
class FakeCache : public IMemcacheHandler {
 public:
  // On a miss `value` keeps whatever the caller had in it.
  bool get(const std::string& key, std::string& value) override {
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    value = it->second;
    return true;
  }
  // A refused store changes nothing: an older entry and its expiry stay as they were.
  bool set(const std::string& key, const std::string& value, time_t expiry) override {
    if (refuse_stores) return false;
    entries_[key] = value;
    expiry_[key] = expiry;
    return true;
  }
  bool remove(const std::string& key) override { return entries_.erase(key) > 0; }

  bool Has(const std::string& key) const { return entries_.count(key) > 0; }
  std::string At(const std::string& key) const { return entries_.at(key); }
  // Throws std::out_of_range for a key that was never stored through set(), since Put records no
  // expiry. remove() leaves the expiry in place, so it can still be asked for afterwards.
  time_t ExpiryOf(const std::string& key) const { return expiry_.at(key); }
  // Goes past refuse_stores, so a test can arrange an entry in a cache that refuses stores.
  void Put(const std::string& key, const std::string& value) { entries_[key] = value; }

  bool refuse_stores = false;

 private:
  std::map<std::string, std::string> entries_;
  std::map<std::string, time_t> expiry_;
};

// Redis strings and sets in memory. It notes every command it runs ("SADD key member"),
// can answer every request as an unwritable one (code kWriteFailed) or throw as a link
// that cannot run requests at all.
class FakeRedis : public RedisRequests {
 public:
  using Result = cpp_redis::Result;

  Result Mget(const cpp_redis::KEYS& keys) override {
    Result r = Begin("MGET", keys);
    if (r.resultCode_ != cpp_redis::kData) return r;
    for (const auto& key : keys) {
      auto it = strings_.find(key);
      // A missing key still takes a slot, so the answer at index i belongs to keys[i].
      r.results_.push_back(it == strings_.end() ? cpp_redis::NIL() : Bytes(it->second));
    }
    return r;
  }
  Result Mset(const cpp_redis::PAIRS& pairs) override {
    Result r = Begin("MSET", {});
    if (r.resultCode_ != cpp_redis::kData) return r;
    for (const auto& [key, value] : pairs) strings_[key] = cpp_redis::ToString(value);
    r.resultCode_ = cpp_redis::kStatus;
    r.status_ = "OK";
    return r;
  }
  Result Del(const cpp_redis::KEYS& keys) override {
    Result r = Begin("DEL", keys);
    if (r.resultCode_ != cpp_redis::kData) return r;
    int64_t removed = 0;
    for (const auto& key : keys) removed += strings_.erase(key) + sets_.erase(key);
    return Integer(removed);
  }
  Result IncrBy(const std::string& key, int32_t incr) override {
    Result r = Begin("INCRBY", {key, std::to_string(incr)});
    if (r.resultCode_ != cpp_redis::kData) return r;
    std::string& value = strings_[key];
    size_t used = 0;
    long long n = 0;
    try {
      // A new key starts as an empty string and counts as 0. "12x" stops at used = 2 of 3
      // characters, and "abc" throws and sets used to npos; both end in the error reply with the
      // value unchanged.
      n = value.empty() ? 0 : std::stoll(value, &used);
    } catch (const std::exception&) {
      used = std::string::npos;
    }
    if (!value.empty() && used != value.size()) {
      r.resultCode_ = cpp_redis::kError;
      r.err_ = "ERR value is not an integer or out of range";
      return r;
    }
    value = std::to_string(n + incr);
    return Integer(n + incr);
  }
  Result Smembers(const std::string& key) override {
    Result r = Begin("SMEMBERS", {key});
    if (r.resultCode_ != cpp_redis::kData) return r;
    for (const auto& member : sets_[key]) r.results_.push_back(Bytes(member));
    return r;
  }
  Result Sadd(const cpp_redis::PAIR& pair) override {
    Result r = Begin("SADD", {pair.first, cpp_redis::ToString(pair.second)});
    if (r.resultCode_ != cpp_redis::kData) return r;
    return Integer(sets_[pair.first].insert(cpp_redis::ToString(pair.second)).second ? 1 : 0);
  }
  Result Srem(const cpp_redis::PAIR& pair) override {
    Result r = Begin("SREM", {pair.first, cpp_redis::ToString(pair.second)});
    if (r.resultCode_ != cpp_redis::kData) return r;
    return Integer(static_cast<int64_t>(sets_[pair.first].erase(cpp_redis::ToString(pair.second))));
  }

  // Direct access for arranging and checking.
  std::map<std::string, std::string> strings_;
  std::map<std::string, std::set<std::string>> sets_;
  std::vector<std::string> commands_;
  bool unwritable = false;
  // Checked before `unwritable`, so it wins when both are set.
  bool broken = false;

 private:
  static cpp_redis::BYTES Bytes(const std::string& s) {
    return cpp_redis::BYTES(s.begin(), s.end());
  }
  static Result Integer(int64_t n) {
    Result r;
    r.resultCode_ = cpp_redis::kInteger;
    r.intResults_.push_back(n);
    return r;
  }
  // The command is noted before `unwritable` is applied, so a refused one still shows in
  // commands_, while a broken link throws first and leaves no note. Success keeps the code of a
  // fresh Result, which the callers expect to be kData.
  Result Begin(const std::string& command, const std::vector<std::string>& args) {
    if (broken) throw std::runtime_error("link down");
    std::string line = command;
    for (const auto& a : args) line += " " + a;
    commands_.push_back(line);
    Result r;
    if (unwritable) r.resultCode_ = cpp_redis::kWriteFailed;
    return r;
  }
};

}  // namespace dbtest
