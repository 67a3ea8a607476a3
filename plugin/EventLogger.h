#pragma once
// Gold and ingot movements of players as records of the logger session (command 10002), sent on
// the link given to Init. A process-wide singleton; event-loop thread only.

#include <cstdint>

#include "db/DataRecords.h"
#include "src/RoomClock.h"
#include "vantor2/singleton.h"

namespace vantor2 {
class Stream;
class TcpHanlderWrapper;
}

class EventLogger : public Singleton<EventLogger> {
 public:
  static constexpr int16_t kCmdLoggerSession = 10002;
  static constexpr int32_t kSessionTypeLogger = 4;
  static constexpr int16_t kWriteGoldLog = 9011;
  static constexpr int16_t kWriteIngotLog = 9014;

  EventLogger() = default;
  virtual ~EventLogger() = default;

  // Keeps the link the records go out on (not owned; it must outlive its use here) and the clock
  // that stamps them (it must outlive the logger). Always 0.
  int Init(vantor2::TcpHanlderWrapper* gateway_connector,
           const RoomClock& clock = RoomClock::System()) {
    gateway_connector_ = gateway_connector;
    clock_ = &clock;
    return 0;
  }

  // A new logger-session record (command 10002) carrying `request`, with its session head
  // written, ready for the request's fields.
  static vantor2::Stream NewRecord(int16_t request);

  // A gold movement of `mid`: the change, the gold after it and the kind of movement, stamped
  // with the clock's Unix time. Without a link the record is dropped with a log line.
  void WriteGoldLog(uid_type mid, chips_type gold_incr, chips_type new_gold_amount, int type);
  // An ingot movement of `mid` with player `omid`, with the gold movement that went with it.
  void WriteIngotLog(uid_type mid, chips_type ingot_incr, chips_type new_ingot_amount,
                     chips_type gold_incr, chips_type new_gold_amount, int type, uid_type omid);

 private:
  // Stamps the record with the clock's time, closes it and sends it.
  void Send(vantor2::Stream& record, uid_type mid);

  vantor2::TcpHanlderWrapper* gateway_connector_ = nullptr;
  const RoomClock* clock_ = &RoomClock::System();
};
