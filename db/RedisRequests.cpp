/*
 * Runs each Redis command as one short-lived command object built on what calling the requestor
 * yields. A method first fills the object with a single command, then passes it to Take, which
 * executes it and hands back the reply by value.
 */
#include "db/RedisRequests.h"

#include <stdexcept>

namespace {

// The reply a command object was handed; a request always hands one over.
template <typename Request>
cpp_redis::Result Take(Request& request) {
  // Calling the request is what runs it, so the command must already be set.
  const cpp_redis::Result* result = request().getResults();
  if (result == nullptr) throw std::runtime_error("no reply");
  // Copied out because the request is a local of the calling method and is destroyed when that
  // returns.
  return *result;
}

}  // namespace

cpp_redis::Result RequestorRequests::Mget(const cpp_redis::KEYS& keys) {
  cpp_redis::StringRequest request((*requestor_)());
  request.get(keys);
  return Take(request);
}

cpp_redis::Result RequestorRequests::Mset(const cpp_redis::PAIRS& pairs) {
  cpp_redis::StringRequest request((*requestor_)());
  request.set(pairs);
  return Take(request);
}

cpp_redis::Result RequestorRequests::Del(const cpp_redis::KEYS& keys) {
  cpp_redis::GenericRequest request((*requestor_)());
  request.del(keys);
  return Take(request);
}

cpp_redis::Result RequestorRequests::IncrBy(const std::string& key, int32_t incr) {
  // The increment is passed on with its sign, so a negative one lowers the counter.
  cpp_redis::StringRequest request((*requestor_)());
  request.incr(key, incr);
  return Take(request);
}

cpp_redis::Result RequestorRequests::Smembers(const std::string& key) {
  cpp_redis::SetRequest request((*requestor_)());
  request.smembers(key);
  return Take(request);
}

cpp_redis::Result RequestorRequests::Sadd(const cpp_redis::PAIR& pair) {
  cpp_redis::SetRequest request((*requestor_)());
  request.sadd(pair);
  return Take(request);
}

cpp_redis::Result RequestorRequests::Srem(const cpp_redis::PAIR& pair) {
  cpp_redis::SetRequest request((*requestor_)());
  request.srem(pair);
  return Take(request);
}
