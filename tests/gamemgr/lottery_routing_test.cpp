// On a lottery server the game manager hands the lottery commands and the client-closed notice
// to the installed lottery service; the reload notice only when another server sends it.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "Common/lottery.pb.h"
#include "gamemgr_fixture.h"
#include "src/LotteryService.h"

namespace gamemgrtest {
namespace {

// A lottery service that notes what reaches it.
class RecordingLottery : public LotteryService {
 public:
  // The flag is fixed for the object's life and is what IsLotteryServer answers, so one class
  // plays both kinds of server.
  explicit RecordingLottery(bool lottery_server) : lottery_server_(lottery_server) {}
  void Init(boost::asio::io_service&) override {}
  bool IsLotteryServer() override { return lottery_server_; }
  // Keeps the sender and the command in arrival order and drops the body, so the tests compare
  // where a message went and not what it said.
  int OnMessage(int mid, int cmd, google::protobuf::Message*) override {
    received.emplace_back(mid, cmd);
    return 0;
  }
  int GetLotteryRoomCount() override { return 0; }
  void StopAll() override {}
  int CreatLotteryRoom() override { return 0; }
  void ShutDown() override {}

  // One (mid, cmd) pair per call of OnMessage, oldest first.
  std::vector<std::pair<int, int>> received;

 private:
  bool lottery_server_;
};

// The fixture owns the recording service, while LotteryService is handed only a raw pointer to it.
// Install must therefore be paired with the hand-back in TearDown.
class LotteryRoutingTest : public GameMgrTest {
 protected:
  // Call it once per test, before anything is delivered. A second call would destroy the recorder
  // that is still installed and then take its pointer for previous_.
  void Install(bool lottery_server) {
    lottery_ = std::make_unique<RecordingLottery>(lottery_server);
    previous_ = LotteryService::Install(lottery_.get());
  }
  // The old service goes back in while lottery_ is still alive and before the base class tears
  // down. The test is on lottery_ and not on previous_, so a null previous_ is put back as well.
  void TearDown() override {
    if (lottery_ != nullptr) LotteryService::Install(previous_);
    GameMgrTest::TearDown();
  }

  std::unique_ptr<RecordingLottery> lottery_;
  LotteryService* previous_ = nullptr;
};

TEST_F(LotteryRoutingTest, TheLotteryCommandsAndTheClosedNoticeGoToTheLottery) {
  Install(true);
  const int client = common::emEpType_Client;
  proto_lottery::CProtoReqUserBetting bet;
  bet.set_bet("10");
  bet.set_card_type(2);
  proto_dezhou::CProtoReqPlayerInfo info;
  info.set_dst_mid(Id(1));
  proto_lottery::CProtoReqHistoryList history;
  history.set_cur_page(1);
  history.set_num_per_page(10);
  proto_lottery::CProtoReqStopLottery stop;
  stop.set_league_id(1);
  proto_lottery::CProtoReqExchangeLotteryChip exchange;
  exchange.set_caff_id(1);
  exchange.set_chip("1");
  exchange.set_league_id(1);
  // One empty message serves several commands, since the recorder notes only the sender and the
  // command.
  proto_lottery::CProtoReqOpenLottery empty;
  // The pointers refer to the locals above, which outlive the loop. Command 20 has a null here
  // because its request is built inside the loop; 2002 really is delivered without a message.
  const std::vector<std::pair<int, const google::protobuf::Message*>> requests = {
      {20, nullptr}, {1162, &history}, {5233, &info}, {6201, &empty}, {6203, &empty},
      {6205, &empty}, {6208, &empty}, {6210, &empty}, {6213, &empty}, {6222, &bet},
      {6232, &stop}, {6235, &empty}, {6237, &exchange}, {2002, nullptr}};
  std::vector<std::pair<int, int>> expected;
  for (const auto& [cmd, message] : requests) {
    if (cmd == 20) {
      const proto::CProtoReqCreateCsRoom create = CreateRequest(27);
      EXPECT_EQ(0, Deliver(client, Id(0), cmd, &create));
    } else {
      EXPECT_EQ(0, Deliver(client, Id(0), cmd, message)) << cmd;
    }
    // Built in delivery order, so the comparison below also fails on a command that is lost,
    // doubled or out of turn.
    expected.emplace_back(Id(0), cmd);
  }
  EXPECT_EQ(expected, lottery_->received);
  // The game manager answered none of them itself.
  EXPECT_TRUE(To<proto::CProtoRspCreateCsRoom>(Id(0), proto::RspCreateCsRoom).empty());
}

TEST_F(LotteryRoutingTest, TheReloadNoticeComesFromServersOnly) {
  Install(true);
  proto_lottery::CProtoNotifyReloadLotteryConfig reload;
  // The same command and body as the delivery below; only the type and id of the sender differ.
  Deliver(common::emEpType_Client, Id(0), 6240, &reload);
  EXPECT_TRUE(lottery_->received.empty());
  Deliver(common::emEpType_Hall, 1, 6240, &reload);
  // A single entry, with the hall's id 1 as the mid: the client's attempt left nothing behind.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 6240}}), lottery_->received);
}

// 6203 and 2002 both reach the lottery in the first test. Here a service is installed too, but it
// answers false to IsLotteryServer, and that alone keeps them away.
TEST_F(LotteryRoutingTest, AServerThatIsNoLotteryServerKeepsTheCommands) {
  Install(false);
  proto_lottery::CProtoReqOpenLottery open;
  Deliver(common::emEpType_Client, Id(0), 6203, &open);
  Deliver(common::emEpType_Client, Id(0), 2002, nullptr);
  EXPECT_TRUE(lottery_->received.empty());
}

}  // namespace
}  // namespace gamemgrtest
