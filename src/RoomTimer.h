#pragma once
// Every timed step of every room runs on one millisecond timer queue that the server shares
// among its rooms. A timer is named by its room, its kind and, for a per-seat timer, the seat's
// number: a room has at most one live timer of each kind per seat (and one room-wide), and cancels
// a timer by naming it. RoomTimer also keeps, per room, which names it has live, so that the end
// of a session can cancel everything the room armed.
//
// Rooms use it through GameRoomBase::NewTimer and CancelTimer, which restart a live timer and
// drop timers of an earlier session of the room.

#include <boost/asio/io_service.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "src/RoomClock.h"
#include "vantor2/timer2.h"

class Seat;

// What a room timer calls when it is due: the room's handler, given the timer's context.
using AlarmHandler_type = vantor2::timer2::TimerContext::Trigger_type;

// The identity every room timer shares: the room number and the timer's kind, and the session
// of the room that armed it (a room object serves many sessions).
class RoomTimerContext : public vantor2::timer2::TimerContext {
 public:
  enum TimerType {
    TIMER_TYPE_START = 1,
    BET_TIMER = 2,
    READY_TIMER = 3,
    HU_PAI_TIMER = 4,
    FLUSH_TIMER = 5,
    START_TIMER = 6,
    SYNC_TIMER = 7,
    DELAY_BROADCAST_TIMER = 8,
    AUTO_PLAYER_TIMER = 9,
    RAND_TIMER = 10,
    SETTLEACCOUNTS_TIMER = 11,
    MAKE_DECISION_TIMER = 12,
    LIU_JU_TIMER = 13,
    CHECK_OVER_TIMER = 14,
    DISMISS_VOTE_TIMER = 15,
    DISMISS_TIMEOUT_TIMER = 16,
    DISMISS_TIMEOUT_TIMER_V2 = 17,
    SCORE_BOARD_TIMER = 18,
    AUTO_READY = 19,
    ZJH_ROUND = 20,
    ZJH_HOLD_ON = 21,
    ZJH_SHOW_CARD = 22,
    ZJH_AUTO_FLOW = 23,
    GO_TO_NEXT = 24,
    DDZ_MING_PAI_TIMER = 25,
    DDZ_QIANGDIZHU_TIMER = 26,
    DDZ_JIAOFEN_TIMER = 27,
    DDZ_JIABEI_TIMER = 28,
    DDZ_DAPAI_TIMER = 29,
    LYC_ON_BET_TIMER = 30,
    LYC_XIANJIA_OPT_TIMER = 31,
    LYC_DEALER_OPT_TIMER = 32,
    LYC_XIANJIA_LAOPAI_TIMER = 33,
    LYC_DEALER_LAOPAI_TIMER = 34,
    KHP_DAPAI_TIMER = 35,
    KHP_FANPAI_TIMER = 36,
    KHP_RESHUFFLE = 37,
    KHP_COUNTDOWN_TIMER = 38,
    KHP_GO_STOP_TIMER = 39,
    KHP_CHOOSE_TIMER = 40,
    KHP_TRANSFER_TIMER = 41,
    KHP_PERSIDENT_TIMER = 42,
    DZ_ROUND = 43,
    DZ_SHOW_CARD = 44,
    DZ_AUTO_FLOW = 45,
    DZ_AUTO_GIVEUP = 46,
    DZ_ONE_SECOND = 47,
    DZ_START_DELAY = 48,
    DZ_CAL_DELAY = 49,
    PUSH_CARD_DELAY = 50,
    SHOW_CARD_DELAY = 51,
    HANGE_UP_GAME = 52,
    PAUSE_GAME = 53,
    FINAL_REPORT_DELAY = 54,
    BUY_INSURE = 55,
    INSURE_NOTIFY_DEALY = 56,
    INSURE_SHOWCARD = 57,
    DZ_SHOW_DELAY = 58,
    BP_START_TIME = 59,
    BP_PLAYING_TIME = 60,
    BP_PREREADY_TIME = 61,
    BP_READY_TIME = 62,
    ROBOT_DELAY_SITDOWN = 63,
    TIMER_TYPE_END = 64,
  };

  RoomTimerContext(AlarmHandler_type trigger, int32_t room, TimerType type, uint32_t session)
      : TimerContext(std::move(trigger)), room_(room), type_(type), session_(session) {}

  int32_t room_;
  TimerType type_;
  uint32_t session_;  // the arming room's session; a different current session means stale
};

// A room timer, room-wide (no seat) or of one seat. Two contexts name the same timer when room,
// kind and seat number agree; the session does not take part.
class EventTimerContext : public RoomTimerContext {
 public:
  // `seat` may be null (room-wide); it must outlive the timer (seats live as long as the room).
  EventTimerContext(AlarmHandler_type trigger, int32_t room, TimerType type, Seat* seat,
                    uint32_t session = 0);

  bool Equal(const vantor2::timer2::TimerContext* other) const override;
  std::size_t Hash() const override;

  Seat* seat_;       // the seat of a per-seat timer, or null
  int32_t seat_no_;  // its number, 0 for none

 private:
  friend class RoomTimer;
  // A probe naming a timer by seat number only, for cancelling what a room has armed.
  EventTimerContext(int32_t room, TimerType type, int32_t seat_no);
};

class RoomTimer {
 public:
  using Clock = RoomClock;

  // `clock` measures the deadlines (tests pass a manual one); it must outlive the timer.
  explicit RoomTimer(boost::asio::io_service& ios, RoomClock& clock = RoomClock::System());
  // Closes the queue: every live timer is dropped without firing.
  ~RoomTimer();
  RoomTimer(const RoomTimer&) = delete;
  RoomTimer& operator=(const RoomTimer&) = delete;

  // Creates the queue on the event loop; 0, or -1 when none could be made. Call once, before
  // any room arms a timer.
  int32_t Init();

  // Queues a timer of `room`, kind `type` and `seat` (null: room-wide) that calls `handler`
  // with its context `ms` milliseconds from now. 0 when queued; -1 when `ms` is below 1, the
  // queue is missing or closed, or `room` is 0; -2 when the same timer is live (it keeps its
  // deadline).
  int32_t NewTimer(long ms, AlarmHandler_type handler, int32_t room,
                   RoomTimerContext::TimerType type, Seat* seat, uint32_t session = 0);

  // Cancels the live timer that `ctx` names; true when one was live.
  bool CancelTimer(const EventTimerContext& ctx);

  // Cancels every live timer of `room`: every kind, room-wide and of every seat. Returns how
  // many were live.
  std::size_t CancelRoomTimers(int32_t room);

  // Number of live timers of `room`.
  std::size_t LiveTimers(int32_t room) const;

  RoomClock& clock() const { return clock_; }

  // Fires every due timer now. The queue's alarm does this on the event loop; tests that move
  // a manual clock call it themselves.
  void FireDue();

 private:
  using Name = std::pair<int, int32_t>;  // kind, seat number

  // Forgets a timer that fired or was cancelled.
  void Forget(int32_t room, const Name& name);

  boost::asio::io_service& ios_;
  RoomClock& clock_;
  vantor2::timer2::TimerQueue* queue_ = nullptr;       // released through Destroy
  std::unordered_map<int32_t, std::set<Name>> armed_;  // room -> names of its live timers
};
