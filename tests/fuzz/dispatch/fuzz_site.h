#pragma once
// What every input of the dispatch fuzzer shares for the life of the process: the private
// MariaDB and Redis of scripts/services, a database of this process's own (a copy of the game
// database, so that other programs' rows never reach the fuzzed server and its rows never
// reach theirs), the server's configuration and a server id of its own.

#include <string>

namespace dispatchfuzz {

// The club every fuzzed player belongs to, and the official club the lottery room opens for.
constexpr int kClub = 88001;
constexpr int kOfficialClub = 88002;
// The players the input speaks for; the first one opens the tables.
constexpr int kPlayerCount = 6;
constexpr int kFirstMid = 880001;
// What each player holds in the club before an input, and his gold.
constexpr int kStartingFund = 10000;
constexpr int kStartingGold = 100;

class FuzzSite {
 public:
  // Sets everything up on the first call: the copy of the game database with the players,
  // the clubs and this server's row, the configuration, the data layer, Redis, the room kinds
  // and the lottery settings. Later calls return the first answer. False, with the reason
  // printed, when the services are not running.
  static bool Ready();
  // This process's server id and database.
  static int ServerId();
  static const std::string& Database();
  // Points this server's row at `play_type` (the room kind an input plays) with a small pool.
  static void ServeKind(int play_type);
  // Runs SQL in this process's database; false when it failed.
  static bool Sql(const std::string& sql);
};

}  // namespace dispatchfuzz
