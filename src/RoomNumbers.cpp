#include "src/RoomNumbers.h"

#include "Common/RedisWrapper.h"
#include "Common/func_log.h"
#include "Common/helper.h"

namespace {

const int kRedisError = -24;  // ERROR_SERVER_REDIS_ERROR

// Takes the number when nobody holds it: 1 taken, 0 held already.
const char kReserveScript[] =
    "if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end "
    "redis.call('HSET', KEYS[1], 'server_id', ARGV[1], 'play_type', ARGV[2]) "
    "return 1";

// Gives the number back only when this server holds it: 1 deleted, 0 not ours or absent.
const char kReleaseScript[] =
    "if redis.call('HGET', KEYS[1], 'server_id') == ARGV[1] then "
    "return redis.call('DEL', KEYS[1]) end "
    "return 0";

}  // namespace

RoomNumbers::RoomNumbers(InstanceRef<CRedisWrapper> redis, Draw draw)
    : redis_(redis), draw_(std::move(draw)) {
  if (!draw_) draw_ = [] { return RandInt(100000, 999999); };
}

std::string RoomNumbers::Key(int number) {
  return CRedisWrapper::kKey_RoomIndex + std::to_string(number);
}

int RoomNumbers::Reserve(int server_id, int play_type, const InUse& in_use, int* number) {
  *number = 0;
  const std::string sid = std::to_string(server_id);
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const int candidate = draw_();
    redis::Reply reply;
    if (redis_->eval(kReserveScript, {Key(candidate)}, {sid, std::to_string(play_type)}, reply) !=
        0) {
      // The script may have run although its reply was lost; a number one of our rooms
      // holds was not taken by this attempt and stays.
      if (!in_use(candidate)) ReleaseIfOurs(server_id, candidate);
      return kRedisError;
    }
    if (reply.IsInteger() && reply.AsInteger() == 1) {
      *number = candidate;
      return 0;
    }
  }
  FLOG(ERROR) << "no free room number after " << kMaxAttempts << " draws";
  return kRedisError;
}

void RoomNumbers::ReleaseIfOurs(int server_id, int number) {
  redis::Reply reply;
  if (redis_->eval(kReleaseScript, {Key(number)}, {std::to_string(server_id)}, reply) != 0) {
    FLOG_AS(ERROR, "Reserve") << "reservation of " << number << " may be left behind";
  }
}

void RoomNumbers::Release(int number) {
  bool deleted = false;
  redis_->del({Key(number)}, deleted);
}
