// The room's services that read and write the players' accounts on the real schema: hiding
// one's records, profile cards with the asker's remark, chat prices, and the text replay of a
// finished hand with its collection. Storing remarks is the game room's, tested once with the
// hold'em room.

#include <unistd.h>

#include <string>
#include <vector>

#include "bp_room_fixture.h"
#include "db/DataLayer.h"
#include "harness/sql_capture.h"
#include "support/number_lease.h"
#include "support/service_endpoints.h"
#include "support/temp_dir.h"
#include "vantor2/configure.h"

namespace roomtest {
namespace {

class ServicesTest : public BpRoomTest {
 protected:
  // Player ids of this test process alone, so parallel test processes never share rows.
  const int first_mid_ = 3000000 + static_cast<int>(getpid() % 100000) * 10;

  void SetUp() override {
    db_.SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    testsupport::ServiceEndpoints ep;
    std::string error;
    ASSERT_TRUE(testsupport::ServiceEndpoints::Load(&ep, &error)) << error;
    Configure cfg;
    cfg.Load(dir_.Write("cfg.xml", "<config><DB host=\"" + ep.mysql_host + "\" port=\"" +
                                       std::to_string(ep.mysql_port) + "\" user=\"" +
                                       ep.mysql_user + "\" passwd=\"" + ep.mysql_password +
                                       "\" game_db=\"" + ep.mysql_database +
                                       "\" play_log_db=\"vantor_play_log\" office_db=\"vantor_office\"/></config>"));
    ASSERT_EQ(0, DataLayer::getInstance()->Init(nullptr, cfg));
    ASSERT_TRUE(logger_.Connect(&error, "vantor_app_log")) << error;
    for (int i = 0; i < 10; ++i) {
      const std::string mid = std::to_string(first_mid_ + i);
      Sql("REPLACE INTO `user` SET `Id` = " + mid + ", `Nike` = 'p" + mid + "'");
      Sql("DELETE FROM `user_mark` WHERE `src_mid` = " + mid);
      Sql("DELETE FROM `vantor_play_log`.`game_collection` WHERE `Id` = " + mid);
    }
  }

  void Sql(const std::string& sql) { ASSERT_EQ("", db_.ExecSql(sql)) << sql; }
  std::string Scalar(const std::string& sql) { return db_.QueryScalar(sql); }
  // Player `i` of this process (0 to 9), a club member with `fund`, his nickname as stored.
  FakePlayer* Member(int i, fund_type fund = 1000) {
    FakePlayer* player = Player(static_cast<uid_type>(first_mid_ + i), fund);
    player->login_data().set_nickname("p" + std::to_string(first_mid_ + i));
    return player;
  }

  Database db_;
  testsupport::TempDir dir_;
  SqlCapture logger_;
};

TEST_F(ServicesTest, HidingIsPaidForADayThenSwitchedOffAndOnForFree) {
  BpRoom* room = OpenRoom(Options());
  FakePlayer* player = Member(0);
  Enter(player, room);
  const int mid = first_mid_;
  ledger_.SetGold(mid, 10);
  // His last paid day of hiding ended long ago.
  Sql("UPDATE `user` SET `hide_time` = NOW() - INTERVAL 2 DAY WHERE `Id` = " + std::to_string(mid));
  // The answers to one 5255 of `type` (none or one).
  const auto hide = [&](int type) {
    player->ClearReceived();
    proto_dezhou::CProtoReqHideRecord req;
    req.set_type(type);
    Send(player, proto_dezhou::ReqHideRecord, req);
    return player->Received<proto_dezhou::CProtoRspHideRecord>(proto_dezhou::RspHideRecord);
  };
  const auto price_shown = [&] {
    Send(player, proto_dezhou::ReqGetHideCost, proto_dezhou::CProtoReqGetHideCost());
    return player->Last<proto_dezhou::CProtoRspGetHideCost>(proto_dezhou::RspGetHideCost)
        .m_cost();
  };
  EXPECT_EQ(2, price_shown());  // the configured price, which is what a purchase charges

  // A refused charge grants nothing.
  ledger_.SetFailing(true);
  const auto refused = hide(1);
  ledger_.SetFailing(false);
  ASSERT_EQ(1u, refused.size());
  EXPECT_EQ(proto::ERROR_GOLD_LACK, refused[0].err());
  EXPECT_FALSE(refused[0].has_type());
  EXPECT_EQ(0, player->get_hide());
  EXPECT_EQ("0", Scalar("SELECT `hide_open` FROM `user` WHERE `Id` = " + std::to_string(mid)));

  const auto bought = hide(1);
  ASSERT_EQ(1u, bought.size());
  EXPECT_EQ(0, bought[0].err());
  EXPECT_EQ(86400, bought[0].hide_time());
  EXPECT_EQ(8, ledger_.Gold(mid));
  EXPECT_EQ("1", Scalar("SELECT `hide_open` FROM `user` WHERE `Id` = " + std::to_string(mid)));
  EXPECT_EQ(0, price_shown());
  EXPECT_TRUE(hide(1).empty());  // already hidden

  ASSERT_EQ(1u, hide(0).size());
  EXPECT_EQ(0, player->get_hide());
  EXPECT_TRUE(hide(0).empty());  // shown already
  // An hour after the purchase: hiding again is free for the rest of the day.
  Sql("UPDATE `user` SET `hide_time` = NOW() - INTERVAL 3600 SECOND WHERE `Id` = " +
      std::to_string(mid));
  const auto again = hide(1);
  ASSERT_EQ(1u, again.size());
  EXPECT_EQ(0, again[0].err());
  EXPECT_EQ(82800, again[0].hide_time());
  EXPECT_EQ(8, ledger_.Gold(mid));

  // A day after it a new day must be bought.
  hide(0);
  Sql("UPDATE `user` SET `hide_time` = NOW() - INTERVAL 86400 SECOND WHERE `Id` = " +
      std::to_string(mid));
  EXPECT_EQ(2, price_shown());
  EXPECT_EQ(86400, hide(1).at(0).hide_time());
  EXPECT_EQ(6, ledger_.Gold(mid));
}

TEST_F(ServicesTest, TheProfileCardShowsTheRemarkAndHidesTheStatisticsOfAHiddenPlayer) {
  BpRoom* room = OpenRoom(Options());
  FakePlayer* asker = Member(0);
  Enter(asker, room);
  const std::string target = std::to_string(first_mid_ + 1);
  Sql("UPDATE `user` SET `Nike` = 'Ann', `NumsCard2` = 7 WHERE `Id` = " + target);
  Sql("INSERT INTO `user_mark` (`src_mid`, `dst_mid`, `remark`, `playmark`) VALUES (" +
      std::to_string(first_mid_) + ", " + target + ", 'shark', 'bluffs')");
  const auto card = [&] {
    proto_dezhou::CProtoReqPlayerInfo req;
    req.set_dst_mid(first_mid_ + 1);
    Send(asker, proto_dezhou::ReqPlayerInfo, req);
    return asker->Last<proto_dezhou::CProtoRspPlayerInfo>(proto_dezhou::RspPlayerInfo);
  };
  proto_dezhou::CProtoRspPlayerInfo shown = card();
  EXPECT_EQ(first_mid_ + 1, shown.mid());
  EXPECT_EQ("Ann", shown.nickname());
  EXPECT_EQ("shark", shown.remarks());
  EXPECT_EQ("bluffs", shown.playmark());
  EXPECT_FALSE(shown.hide());

  Sql("UPDATE `user` SET `hide_open` = 1, `hide_time` = NOW() WHERE `Id` = " + target);
  proto_dezhou::CProtoRspPlayerInfo hidden = card();
  EXPECT_TRUE(hidden.hide());
  EXPECT_FALSE(hidden.has_stat());
  EXPECT_FALSE(hidden.has_hide_time());  // only the player himself learns what is left
}

TEST_F(ServicesTest, TheChatPriceListIsTheConfiguredOne) {
  BpRoom* room = OpenRoom(Options());
  FakePlayer* player = Member(0);
  Enter(player, room);
  Send(player, proto_dezhou::ReqChatCostCfg, proto_dezhou::CProtoReqChatCostCfg());
  const auto prices =
      player->Last<proto_dezhou::CProtoRspChatCostCfg>(proto_dezhou::RspChatCostCfg);
  ASSERT_EQ(1, prices.item_size());
  EXPECT_EQ(1, prices.item(0).type());
  EXPECT_EQ(2, prices.item(0).cost());
}

TEST_F(ServicesTest, AFinishedHandsTextReplayIsAnsweredAndCollectedOnce) {
  BpRoom* room = OpenRoom(Options(2));
  // A room number of this process, so that its hand rows are its own.
  const int32_t own_room = 900000 + testsupport::ProcessSlot() * 10 + 9;
  Sql("DELETE FROM `vantor_play_log`.`game_log` WHERE `room_id` = " + std::to_string(own_room));
  room->SetID(own_room);
  room->CreateRoom(0, static_cast<int>(kCreator), false);
  room->SetRandomSource(deck_);
  FakePlayer* creator = Player(kCreator);
  Enter(creator, room);
  FakePlayer* first = Member(0);
  FakePlayer* second = Member(1);
  Seat(room, first, 1, 150);
  Seat(room, second, 2, 150);
  seated_ = {first, second};
  for (int seat : {1, 2}) room->GetSeatData(seat)->status_.set(SeatData::emStatus_Ready);
  StartRoom(room);
  ASSERT_EQ(RoomInterface::Playing, room->GetGameState());
  ASSERT_EQ(1, room->GameCount());

  // The answers to one request of the text replay of hand `count` (none or one).
  const auto replay = [&](int count) {
    const int before = first->Count(proto_bigpinea::RspTextGuideBP);
    proto_bigpinea::CProtoReqTextGuideBP req;
    req.set_game_count(count);
    Send(first, proto_bigpinea::ReqTextGuideBP, req);
    auto all = first->Received<proto_bigpinea::CProtoRspTextGuideBP>(proto_bigpinea::RspTextGuideBP);
    return std::vector<proto_bigpinea::CProtoRspTextGuideBP>(all.begin() + before, all.end());
  };
  EXPECT_TRUE(replay(1).empty());  // the hand being played
  EXPECT_TRUE(replay(2).empty());  // a hand not dealt yet

  AdvanceMs(2000);
  for (int street = 1; street <= 5; ++street) {
    for (FakePlayer* player : {second, first}) ASSERT_EQ(0, PlaceDeal(player, street));
    AdvanceStepwiseMs(3000);
  }
  ASSERT_NE(RoomInterface::Playing, room->GetGameState());
  ASSERT_EQ("", logger_.Failures());

  const auto answers = replay(1);
  ASSERT_EQ(1u, answers.size());
  const proto_bigpinea::CProtoRspTextGuideBP& text = answers[0];
  EXPECT_EQ(1, text.game_count());
  EXPECT_GT(text.videoid(), 0);
  EXPECT_FALSE(text.collection());
  EXPECT_FALSE(text.is_creater());
  EXPECT_EQ("1.0", text.m_basescore());
  EXPECT_GT(text.m_oper_size(), 0);  // the steps stored with the hand

  const auto collect = [&](int type, int videoid) {
    first->ClearReceived();
    proto_dezhou::CProtoReqCollectionDZ req;
    req.set_m_type(type);
    req.set_m_videoid(videoid);
    Send(first, proto_dezhou::ReqCollectionDZ, req);
    return first->Received<proto_dezhou::CProtoRspCollectionDZ>(proto_dezhou::RspCollectionDZ);
  };
  EXPECT_TRUE(collect(1, text.videoid() + 1000000).empty());  // not a hand of this desk
  auto added = collect(1, text.videoid());
  ASSERT_EQ(1u, added.size());
  EXPECT_EQ(0, added[0].err());
  EXPECT_TRUE(added[0].collection());
  EXPECT_TRUE(collect(1, text.videoid()).empty());  // collected already
  EXPECT_TRUE(replay(1).at(0).collection());
  auto removed = collect(2, text.videoid());
  ASSERT_EQ(1u, removed.size());
  EXPECT_FALSE(removed[0].collection());
  EXPECT_TRUE(collect(2, text.videoid()).empty());  // not collected any more
}

}  // namespace
}  // namespace roomtest
