#pragma once
// What every game room shares below the poker layer: the room's configuration and options, the
// hand and session states with their times, the desk id of an opened room, the deck, the creator,
// and the room's timers on the shared room timer service.
//
// Room timers: arming a kind that is live for the seat restarts it; a delay below 1 ms only
// cancels. A room object serves many sessions; the end-of-session sweep (CancelAllTimers)
// cancels whatever the room armed and starts a new timer session, so a timer of an ended
// session never reaches the room's handler.

#include <boost/asio/io_service.hpp>
#include <cstdint>
#include <ctime>
#include <memory>
#include <set>
#include <string>

#include "poker/CardGenerator.h"
#include "poker/MaJiangWall.h"
#include "poker/RandomSource.h"
#include "src/RoomBase.h"
#include "src/RoomTimer.h"

class GameRoomBase : public RoomBase {
 public:
  // `room_timer` (not owned) must outlive the room; the event loop too.
  GameRoomBase(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
               RoomTimer* room_timer);
  ~GameRoomBase() override;

  const RoomInfo& getRoomCfg() const override { return roomcfg_; }
  // The collected tax, which becomes 0.
  chips_type CollectTaxes() override;
  int64_t GetDeskID() const override { return desk_guid_; }
  // The robots' gold change, which becomes 0.
  chips_type CollectRobotGoldIncr() override;
  time_t GetGameStartTime() const override { return game_start_time_; }
  time_t GetGameOverTime() const override { return game_over_time_; }
  time_t GetCreateRoomTime() const override { return create_room_time_; }
  const Cards_type& PeekWall() const override { return card_generator_.Peek(); }
  chips_type GetBetAmount() const override { return 0; }
  GameState GetGameState() const override { return game_state_; }
  RoomState GetRoomState() const override { return room_state_; }
  int GetLastUseTime() override { return last_use_time_; }
  int GetGameMax() override { return game_max_; }
  proto::CProtoPlayType& GetPlayType() override { return m_pb_playtype_; }
  proto::CProtoCommonOption* GetCommPlayType() override { return m_pb_playtype_.mutable_m_comm(); }
  std::string GetCreaterIMG() override { return creater_img_; }
  std::string GetCreaterName() override { return creater_name_; }

  // Arms this room's timer of kind `type` for `seat` (null: room-wide), restarting it when it is
  // live; the room's event_alarm_handler_ runs when it is due. 0 when armed; -1 when not (a
  // delay below 1 ms, which only cancels; a room without a number; no timer service).
  int32_t NewTimer(long ms, RoomTimerContext::TimerType type, Seat* seat);
  // Cancels this room's live timer of that kind and seat; true when one was live.
  bool CancelTimer(RoomTimerContext::TimerType type, Seat* seat);
  // The end-of-session sweep: cancels every live timer of the room, of every kind and seat, and
  // starts a new timer session. Returns how many were live.
  std::size_t CancelAllTimers();

  // A new desk id for the opened room: (now in seconds << 32) + the room number, computed
  // unsigned; never at or below the previous one of this room (a reopening within the same
  // second takes the next second).
  void GenerateDeskID();
  // True when some shown seat holds a player who is not a robot.
  bool HasRealPlayer();
  // The current Unix time in seconds, from the room timer's clock.
  time_t Now() const;
  // Where the room's deck draws from (the strong system source unless a test stacks a deal);
  // `random` must outlive the room or the next call.
  void SetRandomSource(RandomSource& random);

 protected:
  RoomInfo roomcfg_;
  boost::asio::io_service& ios_;
  RoomTimer* room_timer_;
  // The room's timer handler; the concrete room's Init binds it to its OnTimer.
  AlarmHandler_type event_alarm_handler_;
  GameState game_state_ = Waiting;
  // End while the room is idle in the pool (built, or cleared after a session); CreateRoom sets
  // the state of the session it opens.
  RoomState room_state_ = emRoomState_End;
  time_t game_start_time_ = 0;
  time_t game_over_time_ = 0;
  time_t create_room_time_ = 0;
  chips_type taxation_count_ = 0;
  chips_type robot_gold_incr_ = 0;
  int64_t desk_guid_ = 0;         // 0 until the first opening
  CardGenerator card_generator_;  // a tile wall; never filled in this server
  CardGeneratorSSS poker_card_generator_;
  uid_type creater_mid_ = 0;  // 0 = none
  std::string creater_img_;
  std::string creater_name_;
  uid_type payer_mid_ = 0;
  std::set<int> options_;
  int game_max_ = 0;
  int robot_count_ = 0;
  int last_use_time_ = 0;
  bool limit_free_ = false;
  proto::CProtoPlayType m_pb_playtype_;

 private:
  // Runs event_alarm_handler_ for a timer of this room's current session; drops any other.
  void OnRoomTimer(const std::shared_ptr<vantor2::timer2::TimerContext>& ctx);

  uint32_t timer_session_ = 0;
  // Timer triggers hold it weakly, so a timer that outlives the room does nothing.
  std::shared_ptr<GameRoomBase*> self_;
};
