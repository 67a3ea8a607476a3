// The dispatch guard: what a handler throws costs the request it was serving; the server logs
// it with the command, the sender and his room, and answers the next request.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/game_client.pb.h"
#include "Common/lottery.pb.h"
#include "gamemgr_fixture.h"
#include "harness/manual_room_clock.h"
#include "harness/stand_in_room.h"
#include "src/DispatchGuard.h"
#include "src/LotteryService.h"
#include "src/PlayerInterface.h"
#include "src/RoomTimer.h"
#include "support/log_capture.h"

namespace gamemgrtest {
namespace {

// Both players sit in this room, so its number must turn up in the guard's log line and in the
// observer's record.
constexpr int32_t kRoomId = 246810;

// The longitude decides what the fixture's room handler does: it is parsed as a float and sent
// back as the answer's err, so "7" comes back as 7, while "1e39" is beyond the largest float
// (about 3.4e38) and makes std::stof throw.
proto::CProtoReqPlayerSitDown At(const std::string& longitude) {
  proto::CProtoReqPlayerSitDown req;
  req.set_longitude(longitude);
  req.set_latitude("0");
  return req;
}

// A lottery whose every handler fails as a faulty one would.
class ThrowingLottery : public LotteryService {
 public:
  void Init(boost::asio::io_service&) override {}
  bool IsLotteryServer() override { return true; }
  // The command goes into the exception text so that a test can tell which request each recorded
  // failure came from.
  int OnMessage(int, int cmd, google::protobuf::Message*) override {
    throw std::logic_error("lottery fault " + std::to_string(cmd));
  }
  int GetLotteryRoomCount() override { return 0; }
  void StopAll() override {}
  int CreatLotteryRoom() override { return 0; }
  void ShutDown() override {}
};

class DispatchGuardTest : public GameMgrTest {
 protected:
  void SetUp() override {
    GameMgrTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // tested here before its objects are used.
    if (IsSkipped() || HasFailure()) return;
    // The observer captures this fixture, so TearDown has to put the previous one back before the
    // fixture is gone. A record reads command, sender, room, exception text, as in "347 <mid>
    // 246810 stof".
    previous_observer_ = DispatchGuard::SetObserver(
        [this](const GuardedRequest& r, const std::string& what) {
          seen_.push_back(std::to_string(r.cmd) + " " + std::to_string(r.sender) + " " +
                          std::to_string(r.room) + " " + what);
        });
    timer_ = std::make_unique<RoomTimer>(ios_, clock_);
    ASSERT_EQ(0, timer_->Init());
    RoomInfo cfg;
    cfg.type_id_ = 23;
    cfg.seat = cfg.maxplayer = 9;
    room_ = std::make_unique<roomtest::StandInRoom>(kRoomId, cfg, ios_, timer_.get());
    room_->Init(kick_, nullptr);
    // A sit-down handler that reads the longitude unchecked, as the faulty one did.
    room_->on_message = [](PlayerInterface* player, int, google::protobuf::Message* msg) {
      const auto* req = dynamic_cast<proto::CProtoReqPlayerSitDown*>(msg);
      proto::CProtoRspPlayerSitDown rsp;
      // A throw here leaves before SendProto, so a failed request yields no sit-down answer at
      // all.
      rsp.set_err(static_cast<int>(std::stof(req->longitude())));
      rsp.set_display(false);
      player->SendProto(proto::RspPlayerSitDown, &rsp);
      return 0;
    };
    for (int n : {1, 2}) {
      Account(Id(n), 0);
      int err = 0;
      PlayerInterface* player = gm_->NewPlayerByMid(Id(n), err);
      ASSERT_NE(player, nullptr) << err;
      ASSERT_EQ(0, room_->Enter(player));
    }
  }
  void TearDown() override {
    // The players belong to the manager and outlast the room, so their room pointer is cleared
    // before the room is destroyed. GoogleTest runs TearDown even after SetUp stopped early, hence
    // the check of gm_.
    for (int n : {1, 2}) {
      if (PlayerInterface* player = gm_ ? gm_->GetPlayer(Id(n)) : nullptr) {
        player->SetRoomObject(nullptr);
      }
    }
    // The room was given a raw pointer to the timer, so it is destroyed first.
    room_.reset();
    timer_.reset();
    DispatchGuard::SetObserver(previous_observer_);
    GameMgrTest::TearDown();
  }

  // The sit-down answers (err) client `mid` received.
  std::vector<int> Answers(int mid) const {
    std::vector<int> errs;
    for (const auto& rsp : To<proto::CProtoRspPlayerSitDown>(mid, proto::RspPlayerSitDown)) {
      errs.push_back(rsp.err());
    }
    return errs;
  }
  // Besides collecting the codes, this checks that each notice names the sit-down request, so it
  // suits only tests where no other command fails for that client.
  std::vector<int> ErrorNotices(int mid) const {
    std::vector<int> codes;
    for (const auto& n : To<proto::CProtoNotifyErrorCode>(mid, proto::NotifyErrorCode)) {
      codes.push_back(n.err());
      EXPECT_EQ("ReqPlayerSitDown", n.err_msg());
    }
    return codes;
  }

  // Declared before the timer that is built on it, so it is destroyed after it.
  roomtest::ManualRoomClock clock_;
  std::unique_ptr<RoomTimer> timer_;
  KickCallBackFun kick_ = [](PlayerInterface*, bool) { return 0; };
  std::unique_ptr<roomtest::StandInRoom> room_;
  std::vector<std::string> seen_;
  DispatchGuard::Observer previous_observer_;
};

TEST_F(DispatchGuardTest, AThrowingRoomHandlerCostsOnlyThatRequest) {
  testsupport::LogCapture log;
  // The count is static and may include earlier failures, so only its growth is compared.
  const uint64_t caught = DispatchGuard::CaughtCount();
  const proto::CProtoReqPlayerSitDown poisoned = At("1e39");
  const proto::CProtoReqPlayerSitDown honest = At("7");

  EXPECT_EQ(-1, Deliver(kClient, Id(1), proto::ReqPlayerSitDown, &poisoned));
  EXPECT_EQ(0, Deliver(kClient, Id(1), proto::ReqPlayerSitDown, &honest));
  EXPECT_EQ(0, Deliver(kClient, Id(2), proto::ReqPlayerSitDown, &honest));

  const std::string line = "request failed, cmd:=347, mid:=" + std::to_string(Id(1)) +
                           ", roomid:=" + std::to_string(kRoomId) + ", exception:=stof";
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, line)) << log.Dump();
  EXPECT_EQ(caught + 1, DispatchGuard::CaughtCount());
  // Exactly one record: the two honest requests must not reach the observer.
  EXPECT_EQ((std::vector<std::string>{"347 " + std::to_string(Id(1)) + " " +
                                      std::to_string(kRoomId) + " stof"}),
            seen_);
  // The sender is told his request failed; he and the others are answered as before.
  EXPECT_EQ(std::vector<int>{proto::ERROR_SERVER_ERROR}, ErrorNotices(Id(1)));
  EXPECT_EQ(std::vector<int>{7}, Answers(Id(1)));
  EXPECT_EQ(std::vector<int>{7}, Answers(Id(2)));
  EXPECT_TRUE(ErrorNotices(Id(2)).empty());
}

TEST_F(DispatchGuardTest, TheLotteryAndServerNoticesRunInsideTheSameGuard) {
  ThrowingLottery lottery;
  // The installed lottery is a local object, so the previous one must be back before the test
  // returns. The checks in between are EXPECT, which do not leave the function when they fail.
  LotteryService* previous = LotteryService::Install(&lottery);
  testsupport::LogCapture log;
  proto_lottery::CProtoReqLotteryChip chips;
  proto_lottery::CProtoNotifyReloadLotteryConfig reload;
  EXPECT_EQ(-1, Deliver(kClient, Id(1), proto_lottery::ReqLotteryChip, &chips));
  EXPECT_EQ(-1, Deliver(common::emEpType_Hall, 3, proto_lottery::NotifyReloadLotteryConfig, &reload));
  LotteryService::Install(previous);

  const std::string chip_cmd = std::to_string(proto_lottery::ReqLotteryChip);
  const std::string reload_cmd = std::to_string(proto_lottery::NotifyReloadLotteryConfig);
  // The client's record carries his room, 246810; the hall's notice, from sender 3, has no room
  // and is recorded with 0.
  EXPECT_EQ((std::vector<std::string>{
                chip_cmd + " " + std::to_string(Id(1)) + " " + std::to_string(kRoomId) +
                    " lottery fault " + chip_cmd,
                reload_cmd + " 3 0 lottery fault " + reload_cmd}),
            seen_);
  EXPECT_EQ(2, log.Count(google::GLOG_ERROR, "request failed")) << log.Dump();
  // Only the client is told; another server has no use for the notice.
  EXPECT_EQ(1u, To<proto::CProtoNotifyErrorCode>(Id(1), proto::NotifyErrorCode).size());
  EXPECT_TRUE(To<proto::CProtoNotifyErrorCode>(3, proto::NotifyErrorCode).empty());

  // The next request is served.
  const proto::CProtoReqPlayerSitDown honest = At("5");
  // The player is still in his room after the lottery fault, so the room's own handler answers him
  // with 5.
  EXPECT_EQ(0, Deliver(kClient, Id(1), proto::ReqPlayerSitDown, &honest));
  EXPECT_EQ(std::vector<int>{5}, Answers(Id(1)));
}

}  // namespace
}  // namespace gamemgrtest
