#pragma once
// Limits the play time of players under 18. At log-in it checks the player's identity number
// and starts counting the online time of a minor (or of a player without an identity number),
// telling the platform; the day's time survives short breaks in the data layer's online-time
// record and is stored at log-out; a re-check tells the platform when a tracked player has come
// of age. A process-wide singleton, off until init switches it on; event-loop thread only.

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "db/DataRecords.h"
#include "src/RoomClock.h"
#include "vantor2/singleton.h"

class PlayerInterface;
namespace vantor2 {
class TcpHanlderWrapper;
}

class AntiAddiction : public Singleton<AntiAddiction> {
 public:
  // Notices on the link: a player starts being tracked (uint32 mid, int32 seconds played
  // today), has no identity number (uint32 mid), has come of age (uint32 mid).
  static constexpr int16_t kCmdTracked = 2020;
  static constexpr int16_t kCmdNoIdentity = 2021;
  static constexpr int16_t kCmdAdult = 2022;
  // Identity numbers shorter than this carry no birth date.
  static constexpr size_t kIdentityLength = 15;
  // The longest break after which the day's time carries over.
  static constexpr time_t kBreakSeconds = 5 * 3600;

  // What is kept of a tracked player.
  struct Info {
    int32_t onlinetime = 0;  // seconds played today before this log-in
    int32_t logouttime = 0;  // the previous log-out (Unix time), or 0
    int32_t logintime = 0;   // this log-in (Unix time)
  };

  AntiAddiction() = default;
  virtual ~AntiAddiction() = default;

  // Keeps the link for the notices (not owned; null drops them with a log line), the switch and
  // the clock (it must outlive the singleton). Always 0.
  int init(vantor2::TcpHanlderWrapper* gateway, bool open,
           const RoomClock& clock = RoomClock::System());

  // At log-in, when switched on: a player without an identity number is told so and tracked;
  // one with a number is tracked while a minor.
  void CheckPlayer(PlayerInterface* player);
  // When switched on: a player whose identity number shows he has come of age stops being
  // tracked and the platform is told.
  void ReCheckPlayer(uid_type mid);
  // Starts tracking `mid` (a tracked player keeps his record), carrying over the day's time
  // after a break of at most five hours within one day (UTC+8), and tells the platform.
  void OnLogIn(uid_type mid);
  // Stores the day's time of a tracked player and stops tracking him; only the part after the
  // last midnight counts when the stay spans one.
  void OnLogOut(uid_type mid);
  // Seconds played today by a tracked player, else 0.
  int32_t GetPlayerOnlineTime(uid_type mid) const;

  // Whether the holder of `identity` (15 or more characters, the birth date in characters 6 to
  // 13) is under 18 at `now`: before local midnight of the eighteenth birthday.
  static bool IsMinor(const std::string& identity, time_t now);

 private:
  void Notify(int16_t cmd, uid_type mid, const int32_t* seconds);

  vantor2::TcpHanlderWrapper* gateway_ = nullptr;
  std::map<uid_type, Info> online_records_;
  bool open_anti_addiction_ = false;
  const RoomClock* clock_ = &RoomClock::System();
};
