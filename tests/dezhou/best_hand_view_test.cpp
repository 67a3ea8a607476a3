// The views of the table each person receives: his own hole cards and the board flagged after
// every street, never another player's unshown cards; shown folded cards.

#include "hand_fixture.h"

namespace roomtest {
namespace {

// Checks which cards, and which flags on them, each person at the table is sent as a hand goes on.
// The tests share one fixed deal that stops as the flop opens, then read the last view a person
// received, turned into short text by the card helper. Tests that act after the flop wait out the
// board delay first, since the shared deal does not.
class BestHandViewTest : public HandTest {
 protected:
  using View = proto_dezhou::CProtoRspShowCardDZ;

  // Seat 1 Ah Kh, seat 2 7c 2d, seat 3 Qs Qd; flop Ad Kc 2c, turn 9s, river 3h.
  TestDeZhouRoom* FlopSeen() {
    // The card list is dealt in order: two cards to each seat from seat 1, then the five of the
    // board.
    TestDeZhouRoom* room =
        Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}},
              {"Ah", "Kh", "7c", "2d", "Qs", "Qd", "Ad", "Kc", "2c", "9s", "3h"});
    Call(1);
    Call(2);
    Call(3);
    return room;
  }
  // Writes U for used, S for same and ! for shown. A shown field that is absent reads as not
  // shown.
  static std::string Cards(const google::protobuf::RepeatedPtrField<proto_dezhou::CProtoBestCard>&
                               cards) {
    std::string out;
    for (const auto& c : cards) {
      out += (out.empty() ? "" : " ") + c.m_card() + (c.m_used() ? "U" : "") +
             (c.m_same() ? "S" : "") + (c.has_m_show() && c.m_show() ? "!" : "");
    }
    return out;
  }
};

TEST_F(BestHandViewTest, AfterTheFlopEachPlayerSeesHisOwnBestHandFlagged) {
  TestDeZhouRoom* room = FlopSeen();
  ASSERT_EQ(DeZhouRoom::Flop, room->GetBettingRound());
  const View one = At(1)->Last<View>(proto_dezhou::RspShowCardDZ);
  EXPECT_EQ("AhUS KhUS", Cards(one.m_holdcard()));
  // Aces and kings are paired between hand and board, so the 2c is only the kicker: used but not
  // same.
  EXPECT_EQ("AdUS KcUS 2cU", Cards(one.m_centercard()));
  EXPECT_EQ(HandStrengthBase::TwoPair, one.rank());
  EXPECT_EQ(-1, one.win_rate());
  EXPECT_FALSE(one.m_fold());
  const View two = At(2)->Last<View>(proto_dezhou::RspShowCardDZ);
  EXPECT_EQ("7cU 2dUS", Cards(two.m_holdcard()));
  EXPECT_EQ(HandStrengthBase::OnePair, two.rank());
  // Nobody's view carries another seat's cards; an onlooker sees the board alone.
  const View watcher = creator_->Last<View>(proto_dezhou::RspShowCardDZ);
  EXPECT_EQ(0, watcher.m_holdcard_size());
  EXPECT_EQ("AdU KcU 2cU", Cards(watcher.m_centercard()));
  EXPECT_EQ(3, watcher.alive_seatno_size());
}

TEST_F(BestHandViewTest, AFoldedPlayerSeesHisCardsUnflaggedAndHisShownCardMarked) {
  TestDeZhouRoom* room = FlopSeen();
  BoardDelay();
  Call(2);
  Fold(3);
  proto_dezhou::CProtoReqShowFoldCard show;
  show.set_m_index(1);
  show.set_m_card("Qd");
  show.set_m_type(1);
  Send(At(3), proto_dezhou::ReqShowFoldCard, show);
  const auto rsp = At(3)->Last<proto_dezhou::CProtoRspShowFoldCard>(proto_dezhou::RspShowFoldCard);
  EXPECT_EQ(0, rsp.err());
  EXPECT_TRUE(rsp.status());
  // Seat 2 has checked and seat 3 has folded, so this check closes the flop and a new view goes
  // out with the turn card.
  Call(1);
  BoardDelay();
  const View three = At(3)->Last<View>(proto_dezhou::RspShowCardDZ);
  EXPECT_EQ("Qs Qd!", Cards(three.m_holdcard()));
  EXPECT_EQ("Ad Kc 2c 9s", Cards(three.m_centercard()));
  EXPECT_TRUE(three.m_fold());
  EXPECT_EQ(2, three.alive_seatno_size());
  // The choice is kept in the room's own record of the seat, which is why it outlasts the street.
  EXPECT_TRUE(room->GetPokerData(3)->m_card.holdcard_[1].show_);
}

TEST_F(BestHandViewTest, ShowingACardOneDoesNotHoldIsRefused) {
  TestDeZhouRoom* room = FlopSeen();
  proto_dezhou::CProtoReqShowFoldCard show;
  show.set_m_index(0);
  // The Ah is seat 1's card; seat 2 holds 7c and 2d. The refusal must leave both of his cards
  // unshown.
  show.set_m_card("Ah");
  show.set_m_type(1);
  Send(At(2), proto_dezhou::ReqShowFoldCard, show);
  const auto rsp = At(2)->Last<proto_dezhou::CProtoRspShowFoldCard>(proto_dezhou::RspShowFoldCard);
  EXPECT_EQ(proto::ERROR_CARD_NOT_EXIST, rsp.err());
  for (const card_data_t::SubItem& item : room->GetPokerData(2)->m_card.holdcard_) {
    EXPECT_FALSE(item.show_);
  }
}

TEST_F(BestHandViewTest, AfterAFoldOutTheTableSeesOnlyTheCardsAPlayerChoseToShow) {
  TestDeZhouRoom* room = FlopSeen();
  BoardDelay();
  Fold(2);
  Fold(3);
  ASSERT_EQ(1, room->GetLivePlayerCount());
  proto_dezhou::CProtoReqShowFoldCard show;
  show.set_m_index(0);
  // Kh was dealt as his second card, yet it is the one shown although the index sent is 0: the
  // card's name decides.
  show.set_m_card("Kh");
  show.set_m_type(1);
  Send(At(1), proto_dezhou::ReqShowFoldCard, show);
  // The request has to arrive before this wait, after which the closing view of the hand is read.
  AdvanceMs(3000);
  const auto shown =
      At(2)->Last<proto_dezhou::CProtoNotifyEndShowCardDZ>(proto_dezhou::NotifyEndShowCardDZ);
  // Every seat has an entry, folded or not. The winner's Ah is missing too, because he chose to
  // show the Kh alone.
  ASSERT_EQ(3, shown.m_stinfo_size());
  EXPECT_EQ("Kh!", Cards(shown.m_stinfo(0).m_holdcard()));
  EXPECT_EQ("", Cards(shown.m_stinfo(1).m_holdcard()));
  EXPECT_EQ("", Cards(shown.m_stinfo(2).m_holdcard()));
}

}  // namespace
}  // namespace roomtest
