// All-in insurance in a room: who is offered what, purchases and refusals, a card that hits and
// one that misses, the insurer, and the premium owed until the hand is settled.

#include "hand_fixture.h"

namespace roomtest {
namespace {

class InsuranceTest : public HandTest {
 protected:
  using Offer = proto_dezhou::CProtoNotifyInsuranceInfo;

  // Heads-up with insurance on: seat 1 (As Ac) deals and goes all-in for 100, seat 2 (7h 8h)
  // calls; the flop 2h 9h Kc leaves seat 2 nine hearts among 45 unseen cards. Then `turn` and
  // `river`.
  TestDeZhouRoom* AllinOnTheFlop(const std::string& turn, const std::string& river,
                                 fund_type creator_fund = 1000) {
    proto::CProtoPlayType options = Options(6);
    options.mutable_m_dezhou()->set_m_insurance(true);
    TestDeZhouRoom* room =
        Dealt(options, {{1, 100}, {2, 100}}, {"As", "Ac", "7h", "8h", "2h", "9h", "Kc", turn, river});
    ledger_.SetFund(static_cast<int>(kCreator), kClub, creator_fund);
    Raise(1, "99");
    Call(2);
    return room;
  }
  static constexpr long kWindowMs = 3500;  // the run-out's pause before the offers
};

TEST_F(InsuranceTest, TheLeaderIsOfferedCapAndBreakEvenOfHisOuts) {
  TestDeZhouRoom* room = AllinOnTheFlop("3c", "4d");
  ASSERT_EQ(DeZhouRoom::Flop, room->GetBettingRound());
  EXPECT_EQ(GameRoom::emInsuranceRound_Wait, room->insurance_round_);
  // Every hand is shown for the decision.
  const auto shown =
      At(2)->Last<proto_dezhou::CProtoNotifyEndShowCardDZ>(proto_dezhou::NotifyEndShowCardDZ);
  EXPECT_TRUE(shown.is_insure());
  EXPECT_EQ(0, At(1)->Count(proto_dezhou::NotifyInsuranceInfo));
  AdvanceMs(kWindowMs);
  EXPECT_EQ(GameRoom::emInsuranceRound_Buying, room->insurance_round_);
  EXPECT_EQ(0, At(2)->Count(proto_dezhou::NotifyInsuranceInfo));
  const Offer offer = At(1)->Last<Offer>(proto_dezhou::NotifyInsuranceInfo);
  ASSERT_EQ(1, offer.item_size());
  EXPECT_EQ(9, offer.item(0).bupai_count());
  EXPECT_EQ("3.000000", offer.item(0).rate());
  EXPECT_EQ("50", offer.item(0).max_score());
  EXPECT_EQ("33", offer.item(0).baoben_score());
  EXPECT_EQ("200.0", offer.item(0).pot_count());
  EXPECT_EQ(3, offer.center_cards_size());
  EXPECT_EQ(20, At(2)->Last<proto_dezhou::CProtoNotifyBuying>(proto_dezhou::NotifyBuying).time());
}

TEST_F(InsuranceTest, AnOutPaysThePremiumTimesTheOddsLessOneAtOnce) {
  TestDeZhouRoom* room = AllinOnTheFlop("3h", "4d");
  AdvanceMs(kWindowMs);
  Buy(1, 0, 20, 20);
  // The turn is a heart: 20 at odds 3 pays 40, from the creator's fund.
  EXPECT_EQ(DeZhouRoom::Turn, room->GetBettingRound());
  const auto paid = At(2)->Last<proto_dezhou::CProtoNotifyInsurancePayment>(
      proto_dezhou::NotifyInsurancePayment);
  ASSERT_EQ(1, paid.item_size());
  EXPECT_EQ("40.0", paid.item(0).insure());
  EXPECT_EQ(1, paid.item(0).seatno());
  EXPECT_EQ(40, Stack(room, 1));
  EXPECT_EQ(960, ledger_.Fund(static_cast<int>(kCreator), kClub).GetValue());
}

TEST_F(InsuranceTest, AMissedPremiumIsOwedAndTakenFromTheBuyersWinnings) {
  TestDeZhouRoom* room = AllinOnTheFlop("3c", "4d");
  AdvanceMs(kWindowMs);
  Buy(1, 0, 30, 30);
  const auto missed = At(2)->Last<proto_dezhou::CProtoNotifyInsurancePayment>(
      proto_dezhou::NotifyInsurancePayment);
  ASSERT_EQ(1, missed.item_size());
  EXPECT_EQ("-30.0", missed.item(0).insure());
  // Nothing left the pot: the premium is collected when the hand is settled.
  EXPECT_EQ(200, Pool(room));
  // The turn offer counts the flop purchase: nine hearts among 44 cards still pay 3, the cap is
  // (200 + 30) / 3 and the break-even (100 + 30) / 3.
  AdvanceMs(1000);
  AdvanceMs(1500);
  const Offer turn = At(1)->Last<Offer>(proto_dezhou::NotifyInsuranceInfo);
  ASSERT_EQ(1, turn.item_size());
  EXPECT_EQ(9, turn.item(0).bupai_count());
  EXPECT_EQ("76", turn.item(0).max_score());
  EXPECT_EQ("43", turn.item(0).baoben_score());
  Refuse(1);
  EXPECT_EQ(DeZhouRoom::River, room->GetBettingRound());
  AdvanceMs(2000);  // the settlement
  // Seat 1 wins 200 and pays the 30 he owes to the creator's fund; the 5% fee falls on the 70
  // left of his win (3.5, credited to the creator too).
  EXPECT_EQ(1033.5, ledger_.Fund(static_cast<int>(kCreator), kClub).GetValue());
  EXPECT_EQ(166.5, Stack(room, 1));
}

TEST_F(InsuranceTest, AnAllInBuyerWhoMissesAndLosesOwesWhatHeHasAndNobodyElsePays) {
  TestDeZhouRoom* room = AllinOnTheFlop("3c", "4h");
  const fund_type before = ledger_.Total() + ChipsOnTable(room);
  AdvanceMs(kWindowMs);
  Buy(1, 0, 30, 30);  // the turn misses: seat 1 owes 30
  AdvanceStepwiseMs(1000 + 1500);
  ASSERT_EQ(2, At(1)->Count(proto_dezhou::NotifyInsuranceInfo)) << "the turn's offer is out";
  Refuse(1);  // the river is a heart: seat 2's flush takes the pot
  AdvanceMs(2000);
  ASSERT_NE(RoomInterface::Playing, room->game_state_);
  // Seat 1 has nothing left to pay with; the winner pays the fee on his 100 and nothing more.
  EXPECT_EQ(0, Stack(room, 1));
  EXPECT_EQ(195, Stack(room, 2));
  EXPECT_EQ(1005, ledger_.Fund(static_cast<int>(kCreator), kClub).GetValue());
  EXPECT_EQ(0, room->xitong_pay.GetValue());
  EXPECT_TRUE(ledger_.Conserves(before, ChipsOnTable(room)));
}

TEST_F(InsuranceTest, AnOutIsAHitEvenWhenItsPayoutRoundsToNothing) {
  // A gold room, where payouts are whole units. Seat 1 (Jh Tc) is all-in for 100 and seat 2
  // (Ac Qc) covers him; on 2c 8d 9s Kh seat 2 leads with ace high against 13 outs (a queen or a
  // seven for the straight, a jack or a ten for a pair), odds 1.8. He buys 1 unit on the turn
  // and the river is an out: 1 x 0.8 pays nothing in whole units, and he owes nothing either.
  proto::CProtoPlayType options = Options(6);
  options.mutable_m_dezhou()->set_m_insurance(true);
  options.mutable_m_dezhou()->set_m_gold_type(1);
  TestDeZhouRoom* room = Dealt(options, {{1, 100}, {2, 200}},
                               {"Jh", "Tc", "Ac", "Qc", "2c", "8d", "9s", "Kh", "7s"});
  ledger_.SetFund(static_cast<int>(kCreator), kClub, 0);  // the system insures
  const fund_type before = ledger_.Total() + ChipsOnTable(room);
  Raise(1, "99");
  Call(2);
  AdvanceMs(kWindowMs);
  Refuse(2);  // nothing bought on the flop
  AdvanceStepwiseMs(1000 + 1500);
  ASSERT_EQ(2, At(2)->Count(proto_dezhou::NotifyInsuranceInfo)) << "the turn's offer is out";
  const Offer turn = At(2)->Last<Offer>(proto_dezhou::NotifyInsuranceInfo);
  ASSERT_EQ(1, turn.item_size());
  ASSERT_EQ(13, turn.item(0).bupai_count());
  EXPECT_EQ("1.800000", turn.item(0).rate());
  Buy(2, 0, 1, 1);
  ASSERT_EQ(DeZhouRoom::River, room->GetBettingRound());
  const auto paid = At(1)->Last<proto_dezhou::CProtoNotifyInsurancePayment>(
      proto_dezhou::NotifyInsurancePayment);
  ASSERT_EQ(1, paid.item_size());
  EXPECT_EQ("0.0", paid.item(0).insure()) << "a hit, paid what it pays";
  AdvanceMs(2000);  // the settlement
  ASSERT_NE(RoomInterface::Playing, room->game_state_);
  EXPECT_EQ(100, Stack(room, 2)) << "he keeps what he did not put in the pot";
  EXPECT_EQ(0, room->xitong_pay.GetValue()) << "the system keeps nothing";
  EXPECT_TRUE(ledger_.Conserves(before, ChipsOnTable(room) + room->xitong_pay));
}

TEST_F(InsuranceTest, APurchaseOfSeveralPotsIsCutToTheRequestsTotal) {
  // Seat 1 (Kd Ks) is all-in for 100, seat 3 (7h 8h) for 300; seat 2 (As Ac) covers both and
  // leads the main pot of 300 and the side pot of 400 on 2h 9h 4c.
  proto::CProtoPlayType options = Options(6);
  options.mutable_m_dezhou()->set_m_insurance(true);
  TestDeZhouRoom* room = Dealt(options, {{1, 100}, {2, 1000}, {3, 300}},
                               {"Kd", "Ks", "As", "Ac", "7h", "8h", "2h", "9h", "4c"});
  ledger_.SetFund(static_cast<int>(kCreator), kClub, 1000);
  Raise(1, "100");
  Raise(2, "299");
  Call(3);
  ASSERT_EQ(DeZhouRoom::Flop, room->GetBettingRound());
  AdvanceMs(kWindowMs);
  const Offer offer = At(2)->Last<Offer>(proto_dezhou::NotifyInsuranceInfo);
  ASSERT_EQ(2, offer.item_size());
  proto_dezhou::CProtoReqBuyInsurance req;
  req.set_type(1);
  for (const auto& [pot, amount] : std::vector<std::pair<int, int>>{{0, 30}, {1, 40}}) {
    auto* item = req.add_item();
    item->set_pot_index(pot);
    item->set_buy_amount(amount);
  }
  req.set_total_amount(50);
  Send(At(2), proto_dezhou::ReqBuyInsurance, req);
  const auto rsp = At(1)->Last<proto_dezhou::CProtoRspBuyInsurance>(proto_dezhou::RspBuyInsurance);
  EXPECT_EQ("50.0", rsp.buy_amount());
  ASSERT_EQ(2, rsp.item_size());
  EXPECT_EQ("30.0", rsp.item(0).buy_amount());
  EXPECT_EQ("20.0", rsp.item(1).buy_amount());
  EXPECT_EQ(1, rsp.item(0).buy_count()) << "bought on the flop";
}

TEST_F(InsuranceTest, PurchasesAreCheckedWholeAndAnsweredOnce) {
  TestDeZhouRoom* room = AllinOnTheFlop("3c", "4d");
  AdvanceMs(kWindowMs);
  Buy(1, 0, 51, 51);  // above the cap: refused whole, unanswered
  EXPECT_EQ(0, At(1)->Count(proto_dezhou::RspBuyInsurance));
  Buy(2, 0, 10, 10);  // not a leader
  EXPECT_EQ(0, At(2)->Count(proto_dezhou::RspBuyInsurance));
  // Without a total every amount is cut to nothing.
  Buy(1, 0, 40, -1);
  const auto rsp = At(2)->Last<proto_dezhou::CProtoRspBuyInsurance>(proto_dezhou::RspBuyInsurance);
  EXPECT_EQ("0.0", rsp.buy_amount());
  EXPECT_EQ(DeZhouRoom::Turn, room->GetBettingRound());
  Buy(1, 0, 10, 10);  // a second answer
  EXPECT_EQ(1, At(2)->Count(proto_dezhou::RspBuyInsurance));
}

TEST_F(InsuranceTest, TheSystemInsuresWhenTheCreatorsFundCannotCoverTheRound) {
  TestDeZhouRoom* room = AllinOnTheFlop("3h", "4d", 100);
  AdvanceMs(kWindowMs);
  Buy(1, 0, 50, 50);  // 150 gross against a fund of 100
  EXPECT_EQ(100, ledger_.Fund(static_cast<int>(kCreator), kClub).GetValue());
  EXPECT_EQ(100, Stack(room, 1));  // 50 x (3 - 1), paid by the system
  EXPECT_EQ(-100, room->xitong_pay.GetValue());
}

TEST_F(InsuranceTest, NobodyIsInsuredWhileTheCreatorPlays) {
  proto::CProtoPlayType options = Options(6);
  options.mutable_m_dezhou()->set_m_insurance(true);
  TestDeZhouRoom* room = Table(options, {{1, 100}}, {"As", "Ac", "7h", "8h", "2h", "9h", "Kc"});
  Seat(room, creator_, 2, 100);
  Start();
  WaitForTheFirstTurn(room);
  Raise(1, "99");
  Send(creator_, proto_dezhou::ReqFlowDZ, proto_dezhou::CProtoReqFlowDZ());
  EXPECT_EQ(GameRoom::emInsuranceRound_None, room->insurance_round_);
  EXPECT_EQ(DeZhouRoom::End, room->GetBettingRound());
}

}  // namespace
}  // namespace roomtest
