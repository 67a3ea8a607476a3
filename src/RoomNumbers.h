#pragma once
// Six-digit room numbers, reserved in Redis so that no two rooms of the platform share one.
//
// A number in use has the hash "ROOM_INDEX<number>" (no separator) with the fields
// "server_id" and "play_type" of the server holding it; the key has no expiry and exists
// exactly while the number is in use. A reservation is one script that checks and writes
// the key in a single Redis step, so two servers drawing the same number at the same moment
// cannot both take it.
//
// Everything runs on the event-loop thread; every Redis command waits at most the
// wrapper's reply bound.

#include <functional>
#include <string>

#include "vantor2/singleton.h"

class CRedisWrapper;

class RoomNumbers {
 public:
  // Draws a candidate number; the default draws uniformly from 100000 to 999999.
  using Draw = std::function<int()>;
  // Whether this server already uses a number (for one of its rooms in use).
  using InUse = std::function<bool(int number)>;

  static constexpr int kMaxAttempts = 32;  // numbers drawn before giving up

  // Redis through `redis` (a given wrapper must outlive this object). An empty `draw` takes
  // the default.
  explicit RoomNumbers(InstanceRef<CRedisWrapper> redis, Draw draw = Draw());

  // Draws numbers until one is reserved for server `server_id` hosting `play_type`:
  // 0 with `*number` set, or -24 (ERROR_SERVER_REDIS_ERROR) when Redis failed or
  // kMaxAttempts numbers were all taken (`*number` is then 0). A reservation whose reply
  // did not come may still have been made: it is released again, unless `in_use` says the
  // number belongs to one of this server's rooms, so a failure leaves nothing behind.
  int Reserve(int server_id, int play_type, const InUse& in_use, int* number);

  // Deletes the reservation of `number`; a failure is logged by the wrapper and leaves
  // the number out of later draws only.
  void Release(int number);

  // "ROOM_INDEX" followed by the number.
  static std::string Key(int number);

 private:
  // Deletes the key of `number` when it holds `server_id`; logs what it could not do.
  void ReleaseIfOurs(int server_id, int number);

  InstanceRef<CRedisWrapper> redis_;
  Draw draw_;
};
