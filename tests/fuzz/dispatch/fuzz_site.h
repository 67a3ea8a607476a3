#pragma once
// What every input of the dispatch fuzzer shares for the life of the process: the private
// MariaDB of scripts/services with a database of this process's own (a copy of the game
// database with the log databases' tables, so that other programs' rows never reach the
// fuzzed server and its rows never reach theirs), a Redis server of its own, and the server's
// configuration. Every input starts from the same database rows and an empty Redis, so that
// its run depends on nothing but its bytes: the server id and the room numbers are the same
// in every process.

#include <string>

namespace dispatchfuzz {

// The club every fuzzed player belongs to, and the official club the lottery room opens for.
constexpr int kClub = 88001;
constexpr int kOfficialClub = 88002;
// The server id of every fuzzed server.
constexpr int kServerId = 9001;
// The players the input speaks for; the first one opens the tables. The last one is a server
// manager, who may dismiss any room (command 1140) and give the server its text commands
// (311), so that the administrators' requests reach the rooms.
constexpr int kPlayerCount = 6;
constexpr int kFirstMid = 880001;
constexpr int kManager = 5;
constexpr int kManagerUserType = 3;  // UserRight::emUser_ServerMgr
// What each player holds in the club before an input, and his gold.
constexpr int kStartingFund = 10000;
constexpr int kStartingGold = 10000;
// The robot accounts of the hold'em and Omaha servers (rows of this process's own `robot`
// table): kRobotCount robots each, from kFirstRobotMid on for hold'em and kRobotMidStep
// further on for Omaha, each holding kRobotScore in gold.
constexpr int kFirstRobotMid = 870001;
constexpr int kRobotMidStep = 100;
constexpr int kRobotCount = 40;
constexpr int kRobotScore = 5000;

class FuzzSite {
 public:
  // Sets everything up on the first call: the copy of the game database with the players,
  // the clubs and this server's row, the configuration, the data layer, Redis, the room kinds
  // and the lottery settings. Later calls return the first answer. False, with the reason
  // printed, when the services are not running.
  static bool Ready();
  // The exit code of a program that found no services: 77, which ctest reads as a skip, or 1
  // under CI, where a test may not pass by skipping.
  static int NoServicesExit();
  // This process's database.
  static const std::string& Database();
  // Puts every table back as it was set up and empties Redis, before an input.
  static void StartClean();
  // Points this server's row at `play_type` (the room kind an input plays) with a pool of
  // `rooms` rooms.
  static void ServeKind(int play_type, int rooms = 3);
  // Makes the official club the platform's (its rooms open 3 s after the server starts);
  // before an input, after StartClean, which closes it again for the next one.
  static void OpenOfficialClub();
  // The first robot account of `play_type`'s servers; 0 for a kind robots do not play.
  static int FirstRobotOf(int play_type);
  // Runs SQL in this process's database; false when it failed.
  static bool Sql(const std::string& sql);
};

}  // namespace dispatchfuzz
