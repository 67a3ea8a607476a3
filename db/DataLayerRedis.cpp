// The data layer's records kept in Redis: honor progress, friends, match lists, the award
// counter and the generic string operations. A request that cannot run (no back end, a
// broken link) is caught here and reported by the operation's result.
#include <glog/logging.h>

#include <stdexcept>

#include "Common/helper.h"
#include "db/DataLayerImpl.h"
#include "db/JsonText.h"
#include "db/RedisRequests.h"
#include "vantor2/json_wrapper.h"
#include "vantor2/string_wrapper.h"
#include "vantor2/time_tracer.h"

using cpp_redis::Result;

namespace {

constexpr int kTraceLimit = 100 * vantor2::TimeTracer::MILLISECOND;
constexpr int kGenericTraceLimit = vantor2::TimeTracer::SECOND;

vantor2::SimpleDumpHelper* Trace(const char* tag, int limit = kTraceLimit) {
  return new vantor2::SimpleDumpHelper(tag, limit);
}

// A missing key arrives as an element with the marker's bytes, so this must be asked before the
// element is turned into text. A stored empty value is not nil: it has no bytes, the marker has
// seven.
bool IsNil(const cpp_redis::BYTES& element) { return element == cpp_redis::NIL(); }

// The members of a set reply as numbers.
void InsertIds(const Result& reply, std::set<uint32_t>& ids) {
  for (const cpp_redis::BYTES& member : reply.results_) {
    ids.insert(static_cast<uint32_t>(vantor2::atoi_s(cpp_redis::ToString(member), 0)));
  }
}

// SADD and SREM of one member answer 1 when the set changed and 0 when it did not. A reply without
// an integer, such as an error line, counts as a mismatch instead of being indexed.
bool IntegerReplyIs(const Result& reply, int64_t expected) {
  return !reply.intResults_.empty() && reply.intResults_[0] == expected;
}

}  // namespace

// 0 with nothing added means that the player has no stored records; -1 means a failed request or
// unreadable text. Records are appended one at a time, so those before a malformed one are already
// in `records` when -1 comes back.
int32_t DataLayerImpl::GetHonorRecords(uid_type mid, HonorRecords_type& records) {
  vantor2::TimeTracer trace(Trace("DataLayerImpl::GetHonorRecords"));
  const std::string key = "HONOR" + std::to_string(mid);
  Result reply;
  try {
    reply = Redis().Mget({key});
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayerImpl::GetHonorRecords, FAILED mid:=" << mid;
    return -1;
  }
  if (reply.resultCode_ != cpp_redis::kData || reply.results_.empty()) return -1;
  if (IsNil(reply.results_[0])) return 0;
  const std::string text = cpp_redis::ToString(reply.results_[0]);
  try {
    Json::Value array;
    // Throwing here sends a wrong shape down the same path as a failed conversion below: it is
    // logged, the key is deleted and -1 is returned.
    if (!jsontext::Parse(text, array) || !array.isArray()) throw std::invalid_argument("array");
    for (const Json::Value& item : array) {
      // Positions 0 to 4 are read as UpdateHonorRecord writes them, and further elements are
      // ignored. For example [3,7,1700000000,1,[5]] gives pcate 3, pframe 7, that timestamp,
      // complete 1 and [5] as the data element.
      if (!item.isArray() || item.size() < 5) throw std::invalid_argument("record");
      HonorRecord_type record;
      record.pcate = item[0].asInt();
      record.pframe = item[1].asInt();
      record.timestamp = static_cast<time_t>(item[2].asInt64());
      record.complete = item[3].asInt();
      // The data may be stored as a JSON value or as a string holding JSON. A plain text
      // datum is written as a JSON string and reads back as that string, not as a format
      // error that would delete the player's records.
      const Json::Value& data = item[4];
      if (!jsontext::Parse(vantor2::ToString(data), record.data)) record.data = data;
      records.push_back(record);
    }
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayerImpl::GetHonorRecords, FAILED, CACHE FORMAT INVALID mid:=" << mid;
    try {
      // With the key gone, the next read finds nil and returns 0 with no records instead of
      // failing on the same text.
      Redis().Del({key});
    } catch (const std::exception&) {
      // The unreadable text stays; the next read reports it again.
    }
    return -1;
  }
  return 0;
}

// Replaces the stored list as a whole, so `records` must hold all of the player's records, not
// just the changed ones. An empty list is stored as [] and reads back as no records. A request
// that throws is only logged, since the caller gets no result.
void DataLayerImpl::UpdateHonorRecord(uid_type mid, const HonorRecords_type& records) {
  vantor2::TimeTracer trace(Trace("DataLayerImpl::UpdateHonorRecord"));
  Json::Value array(Json::arrayValue);
  for (const HonorRecord_type& record : records) {
    Json::Value item(Json::arrayValue);
    // The order of these five appends is the format GetHonorRecords reads by position, so both
    // must change together.
    item.append(record.pcate);
    item.append(record.pframe);
    item.append(static_cast<Json::Int64>(record.timestamp));
    item.append(record.complete);
    item.append(record.data);
    array.append(item);
  }
  try {
    Redis().Mset({cpp_redis::makePair("HONOR" + std::to_string(mid), jsontext::Write(array))});
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayerImpl::UpdateHonorRecord, FAILED mid:=" << mid;
  }
}

namespace {

// SMEMBERS of a friends set: 0 with the ids, -1 for a failure or an empty set.
int32_t ReadFriendSet(RedisRequests* redis, const std::string& key, const char* failure,
                      uid_type mid, std::set<uint32_t>& friends) {
  Result reply;
  try {
    if (redis == nullptr) throw std::runtime_error("no Redis back end");
    reply = redis->Smembers(key);
  } catch (const std::exception&) {
    LOG(ERROR) << failure << mid;
    return -1;
  }
  // Redis answers SMEMBERS of a missing key with an empty array, so a player without friends gets
  // -1 too, and `friends` is left as it was.
  if (reply.resultCode_ != cpp_redis::kData || reply.results_.empty()) return -1;
  InsertIds(reply, friends);
  return 0;
}

}  // namespace

int32_t DataLayerImpl::GetFriends(uid_type mid, std::set<uint32_t>& friends) {
  vantor2::TimeTracer trace(Trace("DataLayerImpl::GetFriends"));
  return ReadFriendSet(redisconnector_.get(), "TMRNB" + std::to_string(mid),
                       "DataLayerImpl::GetFriends, FAILED mid:=", mid, friends);
}

int32_t DataLayerImpl::GetPokerFriends(uid_type mid, std::set<uint32_t>& friends) {
  vantor2::TimeTracer trace(Trace("DataLayerImpl::GetPokerFriends"));
  return ReadFriendSet(redisconnector_.get(), "C_FRIENDS" + std::to_string(mid),
                       "DataLayerImpl::GetPokerFriends, FAILED mid:=", mid, friends);
}

namespace {

// SADD or SREM of each player in the other's poker-friends set: the second only when
// the first changed the set, and the first is not undone when the second does not.
// 0 when both changed; -1 otherwise, logged with `failure` when a request cannot run.
int32_t ChangeBothFriendSets(RedisRequests* redis,
                             cpp_redis::Result (RedisRequests::*change)(const cpp_redis::PAIR&),
                             const char* failure, uid_type mid, uid_type fmid) {
  try {
    if (redis == nullptr) throw std::runtime_error("no Redis back end");
    // With mid 5 and fmid 9 the first round changes member 9 of C_FRIENDS5, the second member 5 of
    // C_FRIENDS9.
    for (const auto& [owner, other] : {std::make_pair(mid, fmid), std::make_pair(fmid, mid)}) {
      const cpp_redis::PAIR pair =
          cpp_redis::makePair("C_FRIENDS" + std::to_string(owner), static_cast<unsigned>(other));
      // 0 is the reply when SADD finds the member present or SREM finds it absent; that ends the
      // change with -1 but writes no log line.
      if (!IntegerReplyIs((redis->*change)(pair), 1)) return -1;
    }
    return 0;
  } catch (const std::exception&) {
    LOG(ERROR) << failure << mid << ", to:=" << fmid;
    return -1;
  }
}

}  // namespace

int32_t DataLayerImpl::AddPokerFriend(uid_type mid, uid_type fmid) {
  vantor2::TimeTracer trace(Trace("DataLayerImpl::AddPokerFriend"));
  return ChangeBothFriendSets(redisconnector_.get(), &RedisRequests::Sadd,
                              "DataLayerImpl::AddFriend, FAILED from:=", mid, fmid);
}

int32_t DataLayerImpl::DeletePokerFriend(uid_type mid, uid_type fmid) {
  vantor2::TimeTracer trace(Trace("DataLayerImpl::DeletePokerFriend"));
  return ChangeBothFriendSets(redisconnector_.get(), &RedisRequests::Srem,
                              "DataLayerImpl::DeletePokerFriend, FAILED from:=", mid, fmid);
}

// An empty or missing match list is a success here, 0 with nothing added, unlike in ReadFriendSet.
int32_t DataLayerImpl::GetMatchPlayers(int32_t match_type, std::set<uint32_t>& players) {
  Result reply;
  try {
    reply = Redis().Smembers("MATCHIN" + std::to_string(match_type));
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayerImpl::GetMatchInfo, FAILED match_type:=" << match_type;
    return -1;
  }
  if (reply.resultCode_ != cpp_redis::kData) return -1;
  InsertIds(reply, players);
  return 0;
}

void DataLayerImpl::WriteMatchRankingList(int32_t match_type, const std::string& ranking) {
  try {
    Redis().Mset({cpp_redis::makePair("C_MATCH_RANKING" + std::to_string(match_type), ranking)});
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayerImpl::WriteMatchRankingList, FAILED match_type:=" << match_type
               << ", ranking:=" << ranking;
  }
}

// `amount` receives the total after the increment and is written only when true is returned. Redis
// counts a missing key as 0, so a first call with incr 5 gives 5; a negative incr lowers the
// count.
bool DataLayerImpl::IncrAwardCount(uid_type mid, int32_t incr, int32_t& amount) {
  vantor2::TimeTracer trace(Trace("DataLayerImpl::IncrAwardCount"));
  Result reply;
  try {
    reply = Redis().IncrBy("R_AWARD" + std::to_string(mid), incr);
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayerImpl::IncrAwardCount, FAILED mid:=" << mid << ", incr:=" << incr;
    return false;
  }
  if (reply.resultCode_ == cpp_redis::kInteger && !reply.intResults_.empty()) {
    amount = static_cast<int32_t>(reply.intResults_[0]);
    return true;
  }
  LOG(ERROR) << "DataLayerImpl::IncrAwardCount. FAILD, mid:=" << mid << ", incr:=" << incr
             << ", err:=" << reply.resultCode_;
  return false;
}

// The generic operations share their failure codes: -15 from those that change a key, -16 from
// those that read. Here 0 tells only that the request raised no exception.
int32_t DataLayerImpl::RedisSet(const std::string& key, const std::string& value) {
  vantor2::TimeTracer trace(Trace("DataLayer::RedisSet", kGenericTraceLimit));
  try {
    Redis().Mset({cpp_redis::makePair(key, value)});
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayer::RedisSet, FAILED key:=" << key;
    return -15;
  }
  return 0;
}

int32_t DataLayerImpl::RedisGet(const std::string& key, std::string& value) {
  vantor2::TimeTracer trace(Trace("DataLayer::RedisGet", kGenericTraceLimit));
  Result reply;
  try {
    reply = Redis().Mget({key});
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayer::RedisGet, FAILED key:=" << key;
    return -16;
  }
  if (reply.resultCode_ != cpp_redis::kData || reply.results_.empty()) {
    LOG(ERROR) << "DataLayer::RedisGet, FAILED key:=" << key
               << ", resultCode_:=" << reply.resultCode_ << ", " << reply.err_;
    return -16;
  }
  // A missing key is still 0 and leaves `value` as the caller passed it, so a caller who must
  // notice that has to set `value` beforehand.
  if (!IsNil(reply.results_[0])) value = cpp_redis::ToString(reply.results_[0]);
  return 0;
}

int32_t DataLayerImpl::RedisGetKeys(std::vector<std::string>& keys,
                                    std::vector<std::string>& values) {
  vantor2::TimeTracer trace(Trace("DataLayer::RedisGet", kGenericTraceLimit));
  Result reply;
  try {
    reply = Redis().Mget(keys);
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayer::RedisGet, FAILED key:=" << keys;
    return -16;
  }
  if (reply.resultCode_ != cpp_redis::kData) {
    LOG(ERROR) << "DataLayer::RedisGet, FAILED key:=" << keys
               << ", resultCode_:=" << reply.resultCode_ << ", " << reply.err_;
    return -16;
  }
  for (const cpp_redis::BYTES& element : reply.results_) {
    // One value per key, in the order of `keys`: for a, b, c with b missing, the second value is
    // empty. Skipping the nil would shift c's value into b's place.
    values.push_back(IsNil(element) ? std::string() : cpp_redis::ToString(element));
  }
  return 0;
}

// DEL of a key that does not exist is no error in Redis, so the result is 0 in that case as well.
int32_t DataLayerImpl::RedisDel(const std::string& key) {
  vantor2::TimeTracer trace(Trace("DataLayer::RedisDel", kGenericTraceLimit));
  try {
    Redis().Del({key});
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayer::RedisDel, FAILED key:=" << key;
    return -15;
  }
  return 0;
}

// Works as IncrAwardCount does, on a key of the caller's choice and with 0 or -15 as the result;
// `amount` keeps its old value on failure.
int32_t DataLayerImpl::RedisIncr(const std::string& key, int32_t incr, int32_t& amount) {
  vantor2::TimeTracer trace(Trace("DataLayer::RedisIncr", kGenericTraceLimit));
  Result reply;
  try {
    reply = Redis().IncrBy(key, incr);
  } catch (const std::exception&) {
    LOG(ERROR) << "DataLayerImpl::RedisIncr, FAILED key:=" << key << ", incr:=" << incr;
    return -15;
  }
  if (reply.resultCode_ == cpp_redis::kInteger && !reply.intResults_.empty()) {
    amount = static_cast<int32_t>(reply.intResults_[0]);
    return 0;
  }
  LOG(ERROR) << "DataLayerImpl::RedisIncr. FAILD, key:=" << key << ", incr:=" << incr;
  return -15;
}
