#pragma once
// The players' countries as the money records carry them (field "parent_country" of the
// Redis hash "web_user_basic_info_<mid>"), read once per session of the player instead of
// once per record. The web site may change the field at any time; a record made meanwhile
// shows the country the session started with. An entry is renewed when the player's session
// starts again or ends, and in any case once it is kMaxAge old (a player who left the server
// has no session to end it).
//
// For the event-loop thread.

#include <chrono>
#include <string>
#include <unordered_map>

class PlayerCountries {
 public:
  static constexpr std::chrono::minutes kMaxAge{30};

  // The player's country: the cached one, else read from Redis; "" when the player has none,
  // or when Redis gave no answer (then nothing is cached, and the next call reads again).
  static std::string Of(int mid);
  // Drops the player's entry: his session starts or ends.
  static void Forget(int mid);

 private:
  struct Entry {
    std::string country;
    std::chrono::steady_clock::time_point read_at;
  };
  static std::unordered_map<int, Entry>& Entries();
};
