#pragma once
// The Redis requests the data layer's legacy operations issue, as one interface so the
// operations can run on the request client or on an in-memory stand-in.

#include <memory>
#include <string>

#include "db/RedisRequestor.h"

class RedisRequests {
 public:
  virtual ~RedisRequests() = default;
  // Each answers with the reply (code kWriteFailed when the request could not be
  // written). A request that cannot run at all throws std::exception.
  virtual cpp_redis::Result Mget(const cpp_redis::KEYS& keys) = 0;
  virtual cpp_redis::Result Mset(const cpp_redis::PAIRS& pairs) = 0;
  virtual cpp_redis::Result Del(const cpp_redis::KEYS& keys) = 0;
  virtual cpp_redis::Result IncrBy(const std::string& key, int32_t incr) = 0;
  virtual cpp_redis::Result Smembers(const std::string& key) = 0;
  virtual cpp_redis::Result Sadd(const cpp_redis::PAIR& pair) = 0;
  virtual cpp_redis::Result Srem(const cpp_redis::PAIR& pair) = 0;
};

// The requests sent through a request client's connection.
class RequestorRequests : public RedisRequests {
 public:
  explicit RequestorRequests(std::unique_ptr<cpp_redis::Requestor> requestor)
      : requestor_(std::move(requestor)) {}

  cpp_redis::Result Mget(const cpp_redis::KEYS& keys) override;
  cpp_redis::Result Mset(const cpp_redis::PAIRS& pairs) override;
  cpp_redis::Result Del(const cpp_redis::KEYS& keys) override;
  cpp_redis::Result IncrBy(const std::string& key, int32_t incr) override;
  cpp_redis::Result Smembers(const std::string& key) override;
  cpp_redis::Result Sadd(const cpp_redis::PAIR& pair) override;
  cpp_redis::Result Srem(const cpp_redis::PAIR& pair) override;

 private:
  std::unique_ptr<cpp_redis::Requestor> requestor_;
};
