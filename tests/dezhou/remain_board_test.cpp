// The paid view of the remaining board after a fold-out: its price by street, its three-second
// window, the same cards for every buyer, and nothing shown without payment.

#include "hand_fixture.h"

namespace roomtest {
namespace {

class RemainBoardTest : public HandTest {
 protected:
  // Seat 1 Ah Kh, seat 2 7c 2d, seat 3 Qs Qd; then the board Ad Kc 2c 9s 3h.
  TestDeZhouRoom* FoldedOutBeforeTheFlop() {
    TestDeZhouRoom* room =
        Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}},
              {"Ah", "Kh", "7c", "2d", "Qs", "Qd", "Ad", "Kc", "2c", "9s", "3h"});
    Fold(1);
    Fold(2);
    return room;
  }
  void Ask(int no) {
    Send(At(no), proto_dezhou::ReqShowRemainCard, proto_dezhou::CProtoReqShowRemainCard());
  }
  int Cards(int no) { return ledger_.Gold(static_cast<int>(MidOf(no))); }
  std::string Board(const proto_dezhou::CProtoRspShowRemainCard& rsp) {
    std::string out;
    for (const auto& c : rsp.m_centercard()) {
      out += (out.empty() ? "" : " ") + c.m_card() + (c.m_eye() ? "*" : "") +
             (c.m_used() ? "U" : "") + (c.m_same() ? "S" : "");
    }
    return out;
  }
};

TEST_F(RemainBoardTest, EveryViewerSeesTheSameMissingBoardAndPaysForIt) {
  TestDeZhouRoom* room = FoldedOutBeforeTheFlop();
  ledger_.SetGold(static_cast<int>(MidOf(1)), 1000);
  ledger_.SetGold(static_cast<int>(MidOf(2)), 1000);
  Ask(1);
  const auto first =
      At(1)->Last<proto_dezhou::CProtoRspShowRemainCard>(proto_dezhou::RspShowRemainCard);
  EXPECT_EQ(0, first.err());
  // Two pair, aces and kings, with the nine as kicker.
  EXPECT_EQ("Ad*US Kc*US 2c* 9s*U 3h*", Board(first));
  EXPECT_EQ(HandStrengthBase::TwoPair, first.rank());
  ASSERT_EQ(2, first.m_holdcard_size());
  EXPECT_TRUE(first.m_holdcard(0).m_same());
  EXPECT_EQ(600, Cards(1));  // 200 big blinds
  EXPECT_EQ(1, At(3)->Count(proto_dezhou::NotifyShowReminCard));
  EXPECT_EQ("player2001",
            At(3)->Last<proto_dezhou::CProtoNotifyShowReminCard>(proto_dezhou::NotifyShowReminCard)
                .nike());
  Ask(2);
  const auto second =
      At(2)->Last<proto_dezhou::CProtoRspShowRemainCard>(proto_dezhou::RspShowRemainCard);
  // The same five cards; his pair of twos.
  EXPECT_EQ("Ad*U Kc*U 2c*US 9s*U 3h*", Board(second));
  EXPECT_EQ(600, Cards(2));
  EXPECT_TRUE(room->Center_Cards_.empty());
}

TEST_F(RemainBoardTest, TooLateOrUnpaidShowsNothing) {
  FoldedOutBeforeTheFlop();
  ledger_.SetGold(static_cast<int>(MidOf(1)), 399);
  Ask(1);
  EXPECT_EQ(proto::ERROR_GOLD_LACK,
            At(1)->Last<proto_dezhou::CProtoRspShowRemainCard>(proto_dezhou::RspShowRemainCard)
                .err());
  EXPECT_EQ(0, At(3)->Count(proto_dezhou::NotifyShowReminCard));
  EXPECT_EQ(399, Cards(1));
  // A failed charge shows nothing either.
  ledger_.SetGold(static_cast<int>(MidOf(2)), 1000);
  ledger_.SetFailing(true);
  Ask(2);
  ledger_.SetFailing(false);
  EXPECT_EQ(proto::ERROR_GOLD_LACK,
            At(2)->Last<proto_dezhou::CProtoRspShowRemainCard>(proto_dezhou::RspShowRemainCard)
                .err());
  // Past the three seconds the request is not answered.
  ledger_.SetGold(static_cast<int>(MidOf(3)), 1000);
  AdvanceMs(4000);
  Ask(3);
  EXPECT_EQ(0, At(3)->Count(proto_dezhou::RspShowRemainCard));
  EXPECT_EQ(1000, Cards(3));
}

TEST_F(RemainBoardTest, OnlyPlayersOfTheHandMayLook) {
  FoldedOutBeforeTheFlop();
  ledger_.SetGold(static_cast<int>(kCreator), 1000);
  Send(creator_, proto_dezhou::ReqShowRemainCard, proto_dezhou::CProtoReqShowRemainCard());
  EXPECT_EQ(0, creator_->Count(proto_dezhou::RspShowRemainCard));
  EXPECT_EQ(1000, ledger_.Gold(static_cast<int>(kCreator)));
}

}  // namespace
}  // namespace roomtest
