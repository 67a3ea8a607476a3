#pragma once
// Playing-time awards: each finished game's duration is added to the player's playing time of
// the day; every threshold of the day's time (300, 900, 1800, 3600, 10800 s) that a game
// crosses grants award counts (kept by the data layer) and a statistics record on the logger
// link; the player is shown the day's time and his award count (command 1036 through his
// room), also when he enters a room.
//
// Event-loop thread only.

#include <cstdint>
#include <ctime>

#include "db/DataRecords.h"
#include "src/RoomListener.h"

class PlayerInterface;
class RoomClock;
namespace vantor2 {
class TcpHanlderWrapper;
}

class OnPlayingTimeTracer : public RoomListener {
 public:
  struct Threshold {
    int64_t seconds;      // the day's playing time that earns it
    int32_t award_count;  // award counts granted
    int32_t log_type;     // statistics type of the record
  };
  static constexpr Threshold kThresholds[] = {
      {300, 1, 9}, {900, 1, 10}, {1800, 2, 11}, {3600, 2, 12}, {10800, 3, 13}};
  // Notice to the player: int32 the day's playing time, int32 his award count.
  static constexpr int16_t kCmdAwardInfo = 1036;
  // The logger-session request of the statistics record.
  static constexpr int16_t kUpdateStatistics = 9009;

  // `gateway_connector` carries the statistics records (not owned; null drops them with a log
  // line); `clock` gives now and the local date. Both must outlive the tracer.
  OnPlayingTimeTracer(vantor2::TcpHanlderWrapper* gateway_connector, const RoomClock& clock);

  // GAME_OVER: the accounting for the context's player, or for every player of the room when
  // the context names none. ENTER_ROOM with a human player: shows him his count.
  void OnEvent(int32_t event, Context* ctx) override;

 private:
  // Adds the game's time to the player's day and grants every threshold it crossed.
  void OnGameOver(PlayerInterface* player, time_t game_start);
  // Sends notice 1036 with the day's time and `amount` to the player through his room.
  void PushAwardInfo(PlayerInterface* player, int32_t amount);
  // Sends the statistics record of a crossed threshold.
  void WriteOnLineLog(uid_type mid, int site, int type);
  // The seconds of the game that started at `game_start` that count for today: none when the
  // start is unknown (0) or in the future, and nothing before the last local midnight.
  int64_t PlayedToday(time_t game_start) const;

  vantor2::TcpHanlderWrapper* gateway_connector_;
  const RoomClock& clock_;
};
