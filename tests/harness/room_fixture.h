#pragma once
// The base of room tests: a manual clock driving the shared room timers, the players' ledger
// (installed as the account store, so the players' static money operations book on it too), the
// fake server core that owns the players, the gateway capture, the message driver, and stand-in
// rooms on all of it.
//
//   class MyRoomTest : public roomtest::RoomFixture {};
//   TEST_F(MyRoomTest, ...) {
//     StandInRoom* room = MakeRoom();
//     FakePlayer* alice = NewPlayer(1001, 500, 8);
//     Enter(alice, room);
//     AdvanceMs(1000);
//   }

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <memory>
#include <vector>

#include "harness/fake_player.h"
#include "harness/fake_server_core.h"
#include "harness/gateway_capture.h"
#include "harness/ledger.h"
#include "harness/manual_room_clock.h"
#include "harness/message_driver.h"
#include "harness/stand_in_room.h"
#include "src/RoomTimer.h"

namespace roomtest {

class RoomFixture : public ::testing::Test {
 protected:
  RoomFixture();
  ~RoomFixture() override;

  // The room configuration of a server of `play_type` with `seats` seats.
  static RoomInfo RoomConfig(int play_type, int seats);
  // A stand-in room numbered `roomid`, initialised with the core's kick callback; owned by the
  // fixture.
  StandInRoom* MakeRoom(int32_t roomid = 123456, int seats = 9, int play_type = 23);
  // A player of the server with `fund` in club `club_id` (and as gold); owned by the core until
  // he is released.
  FakePlayer* NewPlayer(uid_type mid, fund_type fund = 0, int club_id = 0, bool robot = false);
  // The player enters `room`; fails the test when the room refuses.
  void Enter(PlayerInterface* player, RoomInterface* room);
  // A client request through the message driver.
  int Send(PlayerInterface* player, int cmd, const google::protobuf::Message& msg) {
    return driver_.Send(player, cmd, msg);
  }
  // Moves the clock (wall time with it) and fires every timer then due.
  void AdvanceMs(long long ms);
  // Moves the clock by `ms` in steps of `step_ms` (the last one shorter), firing the timers due
  // after each step, so that a timer armed by another fires in its turn within the same call.
  void AdvanceStepwiseMs(long long ms, long long step_ms = 100);

  boost::asio::io_service io_;
  ManualRoomClock clock_;
  std::unique_ptr<RoomTimer> timer_;
  Ledger ledger_;
  AccountStore* real_store_;
  FakeServerCore core_;
  GatewayCapture gateways_;
  MessageDriver driver_;
  KickCallBackFun kick_;
  std::vector<std::unique_ptr<StandInRoom>> rooms_;
};

}  // namespace roomtest
