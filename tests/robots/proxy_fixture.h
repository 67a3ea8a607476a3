#pragma once
// The process's delayed-message proxy on a manual clock, handing due messages to a recording
// room dispatch. Robots in these tests are in-memory (nothing loaded) and enter RobotRooms.

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "robot_dice.h"
#include "robot_room.h"
#include "src/MessageProxy.h"
#include "src/Robot.h"
#include "support/manual_clock.h"

namespace robots_test {

// One message the room dispatch received.
struct Delivered {
  int cmd;
  uid_type mid;
  int32_t room_id;  // the room the sender was in at that moment
  bool operator==(const Delivered& o) const {
    return cmd == o.cmd && mid == o.mid && room_id == o.room_id;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Delivered& d) {
  return os << "{cmd " << d.cmd << ", mid " << d.mid << ", room " << d.room_id << "}";
}

class ProxyTest : public ::testing::Test {
 protected:
  // The clock starts at a whole second.
  ProxyTest() : clock_(MessageProxy::Clock::time_point{} + std::chrono::seconds(104)) {
    EXPECT_EQ(0, proxy()->Init(io_, [this] { return clock_.Now(); }));
    proxy()->SetDispatch([this](int cmd, PlayerInterface* player,
                                const std::shared_ptr<google::protobuf::Message>&) {
      if (cmd == kThrowingCmd) throw std::runtime_error("room refused");
      delivered_.push_back({cmd, player->GetUID(), player->GetRoomObject()->GetID()});
    });
  }
  ~ProxyTest() override {
    MessageProxy::Destroy();
    io_.poll();  // lets the aborted alarm wait complete, which frees the queue
  }

  static MessageProxy* proxy() { return MessageProxy::getInstance(); }

  void Push(Robot& robot, int cmd, time_t delay) {
    proxy()->PushMessage(&robot, cmd, std::make_shared<proto::CProtoPlayType>(), delay);
  }
  // Moves the clock on and hands over what is due.
  void AfterSeconds(int seconds) {
    clock_.Advance(std::chrono::seconds(seconds));
    proxy()->FireDue();
  }

  static constexpr int kThrowingCmd = 666;

  boost::asio::io_service io_;
  testsupport::ManualClock clock_;
  QueuedDice dice_;
  std::vector<Delivered> delivered_;
};

}  // namespace robots_test
