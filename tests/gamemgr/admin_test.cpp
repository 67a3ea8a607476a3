// Administration: who may send the text commands and the room commands, and what they do.

#include <gtest/gtest.h>

#include <algorithm>

#include "Common/game_client.pb.h"
#include "gamemgr_fixture.h"

namespace gamemgrtest {
namespace {

class AdminTest : public GameMgrTest {
 protected:
  // Sends the text command; the replies 312 the sender got.
  std::vector<proto::CProtoRspGmCmd> Gm(int src_type, int mid, const std::string& text) {
    proto::CProtoReqGmCmd cmd;
    cmd.set_cmd(text);
    const size_t before = To<proto::CProtoRspGmCmd>(mid, proto::RspGmCmd).size();
    Deliver(src_type, mid, proto::ReqGmCmd, &cmd);
    auto replies = To<proto::CProtoRspGmCmd>(mid, proto::RspGmCmd);
    replies.erase(replies.begin(), replies.begin() + before);
    return replies;
  }
};

TEST_F(AdminTest, TextCommandsComeFromServerManagersAndGateways) {
  Account(Id(0), 3);  // emUser_ServerMgr
  Account(Id(1), 2);  // a super GM, but not a server manager
  struct Case {
    int src_type;
    int mid;
    bool answered;
  };
  for (const Case& c : {Case{kClient, Id(0), true}, Case{kClient, Id(1), false},
                        Case{kClient, Id(2), false},  // no account
                        Case{kGateway, Id(3), true},  // a gateway needs no account
                        Case{kHall, Id(0), false}}) {
    auto replies = Gm(c.src_type, c.mid, "hello");
    EXPECT_EQ(replies.size(), c.answered ? 1u : 0u) << c.src_type << "/" << c.mid - Id(0);
    if (!replies.empty()) {
      EXPECT_EQ(replies.back().err(), -1);
    }
  }
}

TEST_F(AdminTest, TheDismissalStopMatchesItsPatternAndThisServer) {
  struct Case {
    std::string text;
    int err;
    int status;
  };
  const std::string sid = std::to_string(ServerId());
  const Case cases[] = {
      {"dismiss_stop " + std::to_string(ServerId() - 1), 0, 0},  // another server
      {"dismiss_stop" + sid, 0, 12},                            // no blank needed
      {"dismiss_stop " + sid + " now", 0, 12},
      {"dismiss_stop", -1, 0},
      {"LOAD CFG", -1, 0},
      {"load cfg ", -1, 0},
  };
  for (const Case& c : cases) {
    gm_->SetServerStatus(GameMgr::emSS_Normal);
    auto replies = Gm(kGateway, 1, c.text);
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.back().err(), c.err) << c.text;
    EXPECT_EQ(gm_->GetServerStatus(), c.status) << c.text;
  }
  const std::vector<std::string> records = Records();
  EXPECT_NE(std::find(records.begin(), records.end(),
                      "UPDATE `vantor_game`.`game_servers` SET `status` = 12 WHERE `server_id` = " +
                          sid + ";"),
            records.end());
}

TEST_F(AdminTest, RoomAdministrationNeedsTheRoomRight) {
  Account(Id(0), 0);  // an ordinary player
  Account(Id(1), 1);  // an agency: the right, but only for rooms of his own
  Account(Id(2), 2);  // a super GM: any room
  struct Case {
    int mid;
    int src_type;
    int query_err;  // -1 refused, -2 no such room, 99 no answer
  };
  for (const Case& c : {Case{Id(0), kClient, -1}, Case{Id(1), kClient, -1},
                        Case{Id(2), kClient, -2}, Case{Id(3), kGateway, 99}}) {
    proto::CProtoReqQueryRoom query;
    query.set_roomid(777777);
    Deliver(c.src_type, c.mid, proto::ReqQueryRoom, &query);
    proto::CProtoReqGmDismissRoom dismiss;
    dismiss.set_roomid(777777);
    Deliver(c.src_type, c.mid, proto::ReqGmDismissRoom, &dismiss);
    auto queried = To<proto::CProtoRspQueryRoom>(c.mid, proto::RspQueryRoom);
    auto dismissed = To<proto::CProtoRspGmDismissRoom>(c.mid, proto::RspGmDismissRoom);
    if (c.query_err == 99) {
      EXPECT_TRUE(queried.empty());
      EXPECT_TRUE(dismissed.empty());
      continue;
    }
    ASSERT_FALSE(queried.empty());
    ASSERT_FALSE(dismissed.empty());
    EXPECT_EQ(queried.back().err(), c.query_err) << c.mid - Id(0);
    EXPECT_EQ(dismissed.back().err(), c.query_err) << c.mid - Id(0);
  }
}

}  // namespace
}  // namespace gamemgrtest
