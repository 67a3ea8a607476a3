// The table's requests beside playing: who played here with what, chat prices, and the creator's
// kick.

#include "hand_fixture.h"

namespace roomtest {
namespace {

using RoomPlayers = proto_dezhou::CProtoRspRoomPlayers;

// Helpers that send a request as a given player and read the last answer he received, so each
// request must be answered before Send returns.
class QueriesTest : public HandTest {
 protected:
  // "id:bought:result:seated:present" of every entry.
  static std::string Listed(const RoomPlayers& list) {
    // Each entry ends in a space, the last one included, so the expected texts end in one too. The
    // amounts are copied as the message's own text, hence "200.0" and not "200".
    std::string text;
    for (const auto& p : list.roomplayers()) {
      text += std::to_string(p.m_uid()) + ":" + p.m_take_gold() + ":" + p.m_final_gold() + ":" +
              std::to_string(p.m_sitdown()) + ":" + std::to_string(p.m_in_room()) + " ";
    }
    return text;
  }
  RoomPlayers AskPlayers(FakePlayer* asker) {
    Send(asker, proto_dezhou::ReqRoomPlayers, proto_dezhou::CProtoReqRoomPlayers());
    return asker->Last<RoomPlayers>(proto_dezhou::RspRoomPlayers);
  }
  int Kick(FakePlayer* by, int mid) {
    proto_dezhou::CProtoReqKickPlayer req;
    req.set_kick_mid(mid);
    Send(by, proto_dezhou::ReqKickPlayer, req);
    return by->Last<proto_dezhou::CProtoRspKickPlayer>(proto_dezhou::RspKickPlayer).err();
  }
};

// The figures are set by hand, without playing, to give each row known values. Leaving turns only
// the last two flags of 2002 to 0; coming back turns the last one to 1 on the same row, which
// keeps 300.0 and 15.0, and he stays unseated.
TEST_F(QueriesTest, ThePlayerListKeepsThoseWhoLeftWithTheirFiguresAndListsAReturnOnce) {
  TestDeZhouRoom* room = Table(Options(6), {{1, 200}, {2, 300}});
  At(1)->set_bubi(200);
  At(1)->set_win_score(-15);
  At(2)->set_bubi(300);
  At(2)->set_win_score(15);
  ASSERT_EQ(0, room->Leave(At(2)));
  const RoomPlayers list = AskPlayers(creator_);
  EXPECT_EQ("1001:0.0:0.0:0:1 2001:200.0:-15.0:1:1 2002:300.0:15.0:0:0 ", Listed(list));
  EXPECT_EQ("0.0", list.baoxian_pot());
  EXPECT_EQ("0.0", list.xitong_pay());

  Enter(At(2), room);
  EXPECT_EQ("1001:0.0:0.0:0:1 2001:200.0:-15.0:1:1 2002:300.0:15.0:0:1 ",
            Listed(AskPlayers(creator_)));
}

TEST_F(QueriesTest, TheChatPricesAreTheConfiguredOnes) {
  Table(Options(6), {});
  Send(creator_, proto_dezhou::ReqChatCostCfg, proto_dezhou::CProtoReqChatCostCfg());
  const auto prices =
      creator_->Last<proto_dezhou::CProtoRspChatCostCfg>(proto_dezhou::RspChatCostCfg);
  ASSERT_EQ(1, prices.item_size());
  EXPECT_EQ(1, prices.item(0).type());
  EXPECT_EQ(2, prices.item(0).cost());
}

// Three players are dealt in so that the hand goes on between two after seat 1 folds; with two,
// the fold would end it and the refusals for playing could not be seen.
TEST_F(QueriesTest, OnlyTheCreatorKicksAndNeverAPlayerDealtIntoTheHand) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  // Somebody outside the hand, so that the first case can be refused only because of who asks.
  FakePlayer* onlooker = Player(3001);
  onlooker->AcceptPartial(proto_dezhou::NotifyCurrentSeatDZ);  // he enters during a turn
  Enter(onlooker, room);
  Fold(1);
  struct Case {
    const char* what;
    FakePlayer* by;
    int target;
    int err;
  };
  // Every case is refused and removes nobody, so all can share one room and one running hand.
  const Case cases[] = {
      {"anybody but the creator", At(2), 3001, proto::EROOR_NO_PERMISSION},
      {"the creator himself", creator_, static_cast<int>(kCreator), proto::ERROR_KICK_USERSELF},
      {"a player not in the room", creator_, 4242, proto::ERROR_PLAYER_NOT_EXIST},
      {"a player who folded is still in the hand", creator_, 2001, proto::ERROR_PLAYER_PLAYING},
      {"a live player of the hand", creator_, 2002, proto::ERROR_PLAYER_PLAYING},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.err, Kick(c.by, c.target)) << c.what;
  }
  // A refusal must leave no trace: nobody is marked as kicked and nobody has left.
  EXPECT_TRUE(room->GetKickPlayers().empty());
  EXPECT_TRUE(core_.left.empty());
}

TEST_F(QueriesTest, AKickedPlayerIsToldAndTakenOutOfTheRoom) {
  TestDeZhouRoom* room = Table(Options(6), {{1, 100}});
  struct Case {
    const char* what;
    int mid;
    bool seated;
  };
  // Both cases use the same room, one after the other. No hand is started, so the seated player is
  // not protected by being in play.
  for (const Case& c : {Case{"an onlooker", 3001, false},
                        Case{"a seated player between hands", 3002, true}}) {
    SCOPED_TRACE(c.what);
    FakePlayer* target = Player(c.mid);
    if (c.seated) {
      Seat(room, target, 2, 200);
    } else {
      Enter(target, room);
    }
    // The player is released once he is out: keep what he was told.
    std::vector<proto_dezhou::CProtoNotifyPlayerKick> told;
    // Keeps copies of the notices as they arrive, since the player's own store cannot be read
    // after his release. The list is new for each case, so exactly one notice is expected in it.
    target->on_receive = [target, &told](int cmd) {
      if (cmd == proto_dezhou::NotifyPlayerKick) {
        told.push_back(target->Last<proto_dezhou::CProtoNotifyPlayerKick>(cmd));
      }
    };
    // Taken once the target is in place, so it covers his 200 chips at the table. The kick may
    // only move them from the table to his account, which leaves the sum unchanged.
    const fund_type holdings = ledger_.Total() + ChipsOnTable(room);
    EXPECT_EQ(0, Kick(creator_, c.mid));
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ("table", told[0].room_name());
    EXPECT_EQ(c.mid, told[0].kick_mid());
    EXPECT_EQ(1u, room->GetKickPlayers().count(c.mid));
    EXPECT_EQ(nullptr, room->GetPlayer(c.mid));
    EXPECT_EQ(nullptr, room->GetSeatData(2)->player_);
    EXPECT_EQ(holdings, ledger_.Total() + ChipsOnTable(room)) << "his chips went back to him";
  }
}

}  // namespace
}  // namespace roomtest
