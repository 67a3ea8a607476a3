// The hand's replay record and text history steps.

#include "dezhou_fixture.h"

namespace roomtest {
namespace {

using Step = proto_dezhou::CProtoStepsInfoDZ;

// Seats one player, uid 2001, at seat 2 with 200 and plays no hand, so each step's fields come
// from the arguments and this seat alone.
class StepsTest : public DeZhouRoomTest {
 protected:
  void SetUp() override {
    room_ = OpenRoom(Options());
    alice_ = Player(2001);
    // The quote in the name has to come back unchanged in the text step.
    alice_->login_data().set_nickname("al'ice");
    Seat(room_, alice_, 2, 200);
    // Set by hand since nothing is dealt; replay steps report it as m_identification.
    room_->GetSeat(2)->seat_mark_ = Seat::BB;
  }
  TestDeZhouRoom* room_ = nullptr;
  FakePlayer* alice_ = nullptr;
};

TEST_F(StepsTest, ReplayStepsCarryWhatTheirCodeNeeds) {
  proto_dezhou::CProtoRspUserOperationDZ op;
  op.set_m_ifactor("2.0");
  proto_dezhou::CProtoNotifyPotChips pot;
  pot.set_pot("30.0");
  // Both op and pot are passed, but emPlayerOp keeps only the op.
  Step* offer = room_->LogAction(Step::emPlayerOp, 2, -1, &op, nullptr, &pot);
  EXPECT_EQ(2, offer->m_seatidx());
  EXPECT_EQ(Seat::BB, offer->m_identification());
  EXPECT_EQ(DeZhouRoom::Preflop, offer->m_currentround());
  EXPECT_EQ("2.0", offer->m_op().m_ifactor());
  EXPECT_FALSE(offer->has_m_optvalue()) << "-1: no amount";
  EXPECT_FALSE(offer->has_m_pot()) << "pots only with their own code";
  EXPECT_FALSE(offer->has_m_nike()) << "names are for the text history";

  // Zero is a real amount, unlike -1, and is written as "0.0"; the op passed along is dropped for
  // this code.
  Step* bet = room_->LogAction(Step::emDoubleStoC, 2, 0, &op);
  EXPECT_EQ("0.0", bet->m_optvalue());
  EXPECT_FALSE(bet->has_m_op());
  // Seat 0 means the table itself, so the step has no seat mark.
  Step* table = room_->LogAction(Step::emPot, 0, -1, nullptr, nullptr, &pot);
  EXPECT_FALSE(table->has_m_identification());
  EXPECT_EQ("30.0", table->m_pot().pot());
  EXPECT_EQ("2.5", room_->LogAction(Step::em_Insure_Pay, 2, -1, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, 2.5)->pay());
}

TEST_F(StepsTest, TextStepsNameThePlayerAndTheResultClosesTheHand) {
  proto_dezhou::CProtoCardDZ cards;
  cards.add_cards("Ah");
  Step* dealt = room_->LogTextAction(Step::emPushCard, 2, -1, 200, &cards);
  EXPECT_EQ("al'ice", dealt->m_nike());
  EXPECT_EQ(2001, dealt->m_mid());
  EXPECT_EQ("200.0", dealt->final_score());
  EXPECT_EQ("Ah", dealt->cards().cards(0));
  // The same cards are passed with a betting code, which leaves them out.
  EXPECT_FALSE(room_->LogTextAction(Step::emDoubleStoC, 2, 5, 195, &cards)->has_cards());
  // Nobody sits at seat 5: the step is still made, without a name.
  Step* empty_seat = room_->LogTextAction(Step::emFlowStoC, 5, 1, 0);
  EXPECT_FALSE(empty_seat->has_m_nike());

  proto_dezhou::CProtoAccountGuideCal result;
  result.set_baoxian_pot("0.0");
  // The result step reports round End by its code, though no hand was played here.
  Step* text = room_->LogTextAction(Step::emText, 0, -1, 0, nullptr, &result);
  EXPECT_EQ(DeZhouRoom::End, text->m_currentround());
  EXPECT_EQ("0.0", text->m_text().baoxian_pot());
}

}  // namespace
}  // namespace roomtest
