// Requests at the table that read and write the players' accounts in the real database: hiding
// one's records (paid in room cards before it is granted) and remarks on other players.

#include <unistd.h>

#include "dezhou_fixture.h"
#include "harness/data_layer_connection.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

class AccountRequestsTest : public DeZhouRoomTest {
 protected:
  void SetUp() override {
    DeZhouRoomTest::SetUp();
    std::string error;
    if (!ConnectDataLayer(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
  }
  // Account ids of this test process's own: the tests run as parallel processes on one table.
  static int Mid(int k) { return 4000000 + static_cast<int>(getpid() % 100000) * 10 + k; }
  // A fresh account row for `mid` with `assignments` ("" for the defaults), without marks.
  static void Account(int mid, const std::string& assignments) {
    const std::string id = std::to_string(mid);
    Exec("DELETE FROM `user` WHERE `Id` = " + id);
    Exec("DELETE FROM `user_mark` WHERE `src_mid` = " + id);
    Exec("INSERT INTO `user` SET `Id` = " + id + (assignments.empty() ? "" : ", " + assignments));
  }
  static void Exec(const std::string& sql) { DataLayerExec(sql); }
  static std::string Scalar(const std::string& sql) { return DataLayerScalar(sql); }
  // `expr` of the account row of `mid`, "NULL" for a null.
  static std::string Column(int mid, const std::string& expr) {
    return Scalar("SELECT IFNULL(" + expr + ", 'NULL') FROM `user` WHERE `Id` = " +
                  std::to_string(mid));
  }
  // A player with an account row, in an opened room.
  FakePlayer* Member(TestDeZhouRoom* room, int k, const std::string& account, int cards) {
    Account(Mid(k), account);
    FakePlayer* player = Player(static_cast<uid_type>(Mid(k)));
    ledger_.SetGold(Mid(k), cards);
    Enter(player, room);
    return player;
  }
};

TEST_F(AccountRequestsTest, HidingIsSoldForADayAndPaidBeforeItIsGranted) {
  struct Case {
    const char* what;
    const char* account;
    int cards;
    bool charge_fails;
    int price;      // 5265
    int err;        // 5256
    int hide_time;  // seconds granted, -1 for none
    int cards_after;
    const char* hidden_after;
    int bought_seconds_ago;  // of the stored purchase after the request; -1: left as it was
  };
  // The configured price is 2 room cards; the price told is 2000 whenever a day must be bought.
  const Case cases[] = {
      {"never bought: the price is paid first", "", 10, false, 2000, 0, 86400, 8, "1", 0},
      {"bought an hour ago: free for the rest of the day", "`hide_time` = NOW() - INTERVAL 3600 SECOND",
       10, false, 0, 0, 82800, 10, "1", 3600},
      {"bought a day ago: a new day is paid", "`hide_time` = NOW() - INTERVAL 86400 SECOND", 10,
       false, 2000, 0, 86400, 8, "1", 0},
      {"one card short: refused, nothing changed", "", 1, false, 2000, proto::ERROR_GOLD_LACK, -1,
       1, "0", -1},
      {"the charge refused: nothing granted", "`hide_time` = NOW() - INTERVAL 2 DAY", 10, true,
       2000, proto::ERROR_GOLD_LACK, -1, 10, "0", -1},
  };
  TestDeZhouRoom* room = OpenRoom(Options());
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlayer* player = Member(room, ++k, c.account, c.cards);
    Send(player, proto_dezhou::ReqGetHideCost, proto_dezhou::CProtoReqGetHideCost());
    EXPECT_EQ(c.price,
              player->Last<proto_dezhou::CProtoRspGetHideCost>(proto_dezhou::RspGetHideCost).m_cost());

    const std::string bought_before = Column(Mid(k), "`hide_time`");
    ledger_.SetFailing(c.charge_fails);
    proto_dezhou::CProtoReqHideRecord hide;
    hide.set_type(1);
    Send(player, proto_dezhou::ReqHideRecord, hide);
    ledger_.SetFailing(false);

    const auto rsp =
        player->Last<proto_dezhou::CProtoRspHideRecord>(proto_dezhou::RspHideRecord);
    EXPECT_EQ(c.err, rsp.err());
    // A second may pass between the account row and the request.
    EXPECT_NEAR(c.hide_time, rsp.has_hide_time() ? rsp.hide_time() : -1, 1);
    EXPECT_EQ(c.err == 0, rsp.has_type());
    EXPECT_EQ(c.cards_after, ledger_.Gold(Mid(k)));
    EXPECT_EQ(c.hidden_after, Column(Mid(k), "`hide_open`"));
    EXPECT_EQ(c.err == 0 ? 1 : 0, player->get_hide());
    if (c.bought_seconds_ago < 0) {
      EXPECT_EQ(bought_before, Column(Mid(k), "`hide_time`"));
    } else {
      EXPECT_NEAR(c.bought_seconds_ago,
                  std::stoi(Column(Mid(k), "TIMESTAMPDIFF(SECOND, `hide_time`, NOW())")), 1);
    }
  }
}

TEST_F(AccountRequestsTest, ShowingAndHidingAnswerOnlyWhenTheyChangeSomething) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* player =
      Member(room, 1, "`hide_open` = 1, `hide_time` = NOW() - INTERVAL 100 SECOND", 10);
  player->set_hide(true);
  proto_dezhou::CProtoReqHideRecord req;
  req.set_type(1);
  Send(player, proto_dezhou::ReqHideRecord, req);
  EXPECT_EQ(0, player->Count(proto_dezhou::RspHideRecord)) << "already hidden";

  req.set_type(0);
  Send(player, proto_dezhou::ReqHideRecord, req);
  const auto shown = player->Last<proto_dezhou::CProtoRspHideRecord>(proto_dezhou::RspHideRecord);
  EXPECT_EQ(0, shown.err());
  EXPECT_EQ(0, shown.type());
  EXPECT_EQ("0", Column(Mid(1), "`hide_open`"));
  Send(player, proto_dezhou::ReqHideRecord, req);
  EXPECT_EQ(1, player->Count(proto_dezhou::RspHideRecord)) << "already shown";
  EXPECT_EQ(10, ledger_.Gold(Mid(1)));
}

// Remarks are the game room's own, alike in every room that routes them there.
TEST_F(AccountRequestsTest, RemarksAreStoredAsWrittenOnPlayersOfTheRoom) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* writer = Member(room, 1, "", 0);
  FakePlayer* target = Member(room, 2, "", 0);
  const int gone = Mid(3);  // left the room
  const std::string long_text(Player::kMaxMarkLength + 1, 'x');
  struct Case {
    const char* what;
    int dst;
    std::string remarks;
    std::string playmark;
    int err;
    std::string stored;  // "remark|playmark" afterwards, "" for no row
  };
  const std::string nickname = target->GetLoginData().nickname();
  const Case cases[] = {
      {"his own nickname without a play mark stores nothing", Mid(2), nickname, "", 0, ""},
      {"quotes and backslashes are stored as written", Mid(2), "O'Neil \\ \"fish\"", "calls; DROP",
       0, "O'Neil \\ \"fish\"|calls; DROP"},
      {"a text too long is refused whole", Mid(2), long_text, "", -101,
       "O'Neil \\ \"fish\"|calls; DROP"},
      {"characters of four bytes are stored as written", Mid(2), "shark \xf0\x9f\xa6\x88",
       "\xf0\x9f\x98\x80 calls", 0, "shark \xf0\x9f\xa6\x88|\xf0\x9f\x98\x80 calls"},
      {"his own nickname with a play mark is stored", Mid(2), nickname, "loose", 0,
       nickname + "|loose"},
      {"a player not in the room", gone, "who", "", proto::ERROR_PLAYER_NOT_EXIST, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proto_dezhou::CProtoReqSetRemark req;
    req.set_dst_mid(c.dst);
    req.set_remarks(c.remarks);
    req.set_playmark(c.playmark);
    Send(writer, proto_dezhou::ReqSetRemark, req);
    const auto rsp = writer->Last<proto_dezhou::CProtoRspSetRemark>(proto_dezhou::RspSetRemark);
    EXPECT_EQ(c.err, rsp.err());
    EXPECT_EQ(c.remarks, rsp.remarks());
    EXPECT_EQ(c.playmark, rsp.playmark());
    EXPECT_EQ(c.stored, Scalar("SELECT CONCAT(`remark`, '|', `playmark`) FROM `user_mark` WHERE "
                               "`src_mid` = " + std::to_string(Mid(1)) +
                               " AND `dst_mid` = " + std::to_string(c.dst)));
  }

  // At the limit of his level (50 remarks) nothing more is stored.
  for (int i = 0; i < 50; ++i) {
    Exec("INSERT IGNORE INTO `user_mark` (`src_mid`, `dst_mid`, `remark`, `playmark`) VALUES (" +
         std::to_string(Mid(1)) + ", " + std::to_string(900000 + i) + ", 'r', '')");
  }
  proto_dezhou::CProtoReqSetRemark req;
  req.set_dst_mid(Mid(2));
  req.set_remarks("one more");
  req.set_playmark("");
  Send(writer, proto_dezhou::ReqSetRemark, req);
  EXPECT_EQ(proto::ERROR_MARK_LIMIT,
            writer->Last<proto_dezhou::CProtoRspSetRemark>(proto_dezhou::RspSetRemark).err());
}

}  // namespace
}  // namespace roomtest
