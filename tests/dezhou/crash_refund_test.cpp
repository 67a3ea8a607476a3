// A server that dies in the middle of a hand, or after a hand settled while Redis was away,
// gives every unit back exactly once at its next start: the stacks its records claim, the chips
// a departed seat left in the pot, and never a fee or a share it paid already.

#include "hand_fixture.h"
#include "harness/redis_outage.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

class CrashRefundTest : public HandTest {
 protected:
  void SetUp() override {
    if (redis_.Started()) return;
    VANTOR_SERVICE_UNAVAILABLE(redis_.error());
  }

  // Everybody's money: accounts (the creator's included) and chips on the table.
  fund_type Everything(TestDeZhouRoom* room) { return ledger_.Total() + ChipsOnTable(room); }

  // Two players of 200; both put 40 in before the flop, and on the flop the first to act bets
  // 40 and the other folds: the bettor wins 40 net and pays a fee of 2 to the creator.
  // Answers the winner's seat.
  int PlayHandWithAFee(TestDeZhouRoom* room) {
    Raise(Turn(room), "39");  // the small blind's 1 and 39
    Call(Turn(room));
    BoardDelay();
    const int bettor = Turn(room);
    Raise(bettor, "40");
    Fold(Turn(room));
    UntilSettled(room);
    return bettor;
  }

  fund_type CreatorFund() { return ledger_.Fund(static_cast<int>(kCreator), kClub); }

  void DepartMidHandThenDie(bool settle_first);
  void SitAtASecondTableThenDie(bool settle_first);

  RedisOutage redis_{&ledger_, real_store_};
};

// Redis refuses the records across a hand that settles with a fee; the process dies before it
// comes back. The records still claim the stacks of before the hand, so the fee must not have
// left the table: the next start gives every stack back as it was, and the totals are unchanged.
TEST_F(CrashRefundTest, AFeeWaitsForTheHandsRecordsAndACrashBeforeThemPaysItNowhere) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 200}, {2, 200}});
  const fund_type before = Everything(room);
  const fund_type creator_before = CreatorFund();
  redis_.GoDown();
  PlayHandWithAFee(room);
  EXPECT_EQ(creator_before, CreatorFund()) << "the fee waits for the records";
  EXPECT_TRUE(ledger_.Conserves(before - fund_type(2), ChipsOnTable(room)))
      << "the fee is off the table and owed to the creator";

  redis_.ProcessDies();
  ASSERT_TRUE(redis_.ComeBack()) << redis_.error();
  EXPECT_EQ(2, redis_.RefundAtStart());
  for (int no : {1, 2})
    EXPECT_EQ(fund_type(1000), ledger_.Fund(static_cast<int>(MidOf(no)), kClub));
  EXPECT_TRUE(ledger_.Conserves(before, 0));
}

// The same hand, and Redis comes back with the process alive: the records are written first,
// then the creator is paid his fee, once; every stand-up after it pays the stacks the hand left.
TEST_F(CrashRefundTest, AFeeThatWaitedIsPaidOnceTheRecordsAreWritten) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 200}, {2, 200}});
  const fund_type before = Everything(room);
  const fund_type creator_before = CreatorFund();
  redis_.GoDown();
  const int winner = PlayHandWithAFee(room);
  const int loser = winner == 1 ? 2 : 1;
  ASSERT_TRUE(redis_.ComeBack()) << redis_.error();

  // The first command after the return catches the records up, and pays the fee after them.
  EXPECT_EQ(fund_type(238), redis_.Claim(kClub, MidOf(winner)));
  EXPECT_EQ(fund_type(160), redis_.Claim(kClub, MidOf(loser)));
  EXPECT_EQ(creator_before + fund_type(2), CreatorFund());
  EXPECT_TRUE(ledger_.Conserves(before, ChipsOnTable(room)));
  EXPECT_EQ(2, redis_.RefundAtStart()) << "the records claim the stacks, nothing more";
  EXPECT_TRUE(ledger_.Conserves(before, 0));
}

// A seat folds on the flop with 10 in the pot and stands up: he is paid his stack, and his
// record goes on claiming his chips in the pot until the hand settles. A process that dies
// before that refunds them with the other seats' hand-start stacks; one that dies after the
// hand settled refunds the stacks the hand left, the departed chips in the winner's.
void CrashRefundTest::DepartMidHandThenDie(bool settle_first) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 200}, {2, 200}, {3, 200}});
  const fund_type before = Everything(room);
  const int leaver = FoldOnTheFlopWithTenInThePot(room);
  const int leaver_mid = static_cast<int>(MidOf(leaver));
  Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  ASSERT_EQ(0, At(leaver)->GetSeat()) << "stood up during the hand";
  EXPECT_EQ(fund_type(990), ledger_.Fund(leaver_mid, kClub)) << "his stack is paid";
  EXPECT_EQ(fund_type(10), redis_.Claim(kClub, leaver_mid)) << "his chips in the pot";
  EXPECT_TRUE(ledger_.Conserves(before, ChipsOnTable(room)));

  if (settle_first) {
    Fold(Turn(room));
    UntilSettled(room);
    EXPECT_EQ(std::nullopt, redis_.Claim(kClub, leaver_mid)) << "the pot paid them away";
  }
  redis_.ProcessDies();
  redis_.RefundAtStart();
  EXPECT_TRUE(ledger_.Conserves(before, 0));
  EXPECT_EQ(settle_first ? fund_type(990) : fund_type(1000), ledger_.Fund(leaver_mid, kClub));
}

TEST_F(CrashRefundTest, ADepartedSeatsChipsInThePotAreRefundedWhenTheProcessDiesMidHand) {
  DepartMidHandThenDie(false);
}

TEST_F(CrashRefundTest, ADepartedSeatsChipsInThePotAreNotRefundedOnceTheHandSettled) {
  DepartMidHandThenDie(true);
}

// A seat folds on the flop with 10 in the pot and stands up; his player leaves the room and
// buys in for 100 at another table of the same club. His one record claims what both tables
// hold of him, whichever writes last: a process that dies before the first hand settles
// refunds both, one that dies after it the second table's 100 (his 10 went to the pot's
// winner).
void CrashRefundTest::SitAtASecondTableThenDie(bool settle_first) {
  TestDeZhouRoom* first = Dealt(Options(6), {{1, 200}, {2, 200}, {3, 200}});
  const fund_type before = Everything(first);
  const int leaver = FoldOnTheFlopWithTenInThePot(first);
  const int leaver_mid = static_cast<int>(MidOf(leaver));
  Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  ASSERT_EQ(0, first->Leave(At(leaver)));

  TestDeZhouRoom* second = OpenRoom(Options(6));
  second->SetID(kRoomId + 1);
  Seat(second, At(leaver), 1, 100);
  EXPECT_EQ(fund_type(110), redis_.Claim(kClub, leaver_mid)) << "both tables' claims";
  if (settle_first) {
    Fold(Turn(first));
    UntilSettled(first);
    EXPECT_EQ(fund_type(100), redis_.Claim(kClub, leaver_mid)) << "the second table's stays";
  }
  EXPECT_TRUE(ledger_.Conserves(before, ChipsOnTable(first) + ChipsOnTable(second)));

  redis_.ProcessDies();
  redis_.RefundAtStart();
  EXPECT_TRUE(ledger_.Conserves(before, 0));
  EXPECT_EQ(settle_first ? fund_type(990) : fund_type(1000), ledger_.Fund(leaver_mid, kClub));
}

TEST_F(CrashRefundTest, ClaimsAtTwoTablesOfOneClubAreRefundedTogether) {
  SitAtASecondTableThenDie(false);
}

TEST_F(CrashRefundTest, AHandSettledAtOneTableLeavesTheOtherTablesClaim) {
  SitAtASecondTableThenDie(true);
}

// A table dismissed while its player's account refuses the credit leaves his 200 claimed for
// the start-up refund; the room number is given to a new table, where he buys in for 100. The
// new table's claim goes beside the one left, not over it, and the next start pays back both.
TEST_F(CrashRefundTest, AClaimADismissedTableLeftStaysBesideANewTableOfTheSameNumber) {
  const int mid = 2001;
  FakePlayer* player = Player(static_cast<uid_type>(mid));
  const fund_type before = ledger_.Total();
  TestDeZhouRoom* first = OpenRoom(Options(6));
  const int number = first->GetID();
  Seat(first, player, 1, 200);
  ledger_.SetFailingFor(mid, true);
  first->GmDismiss();
  ledger_.SetFailingFor(mid, false);
  ASSERT_EQ(fund_type(200), redis_.Claim(kClub, mid)) << "left for the start-up refund";

  TestDeZhouRoom* second = OpenRoom(Options(6));
  ASSERT_EQ(number, second->GetID());
  Seat(second, player, 1, 100);
  EXPECT_EQ(fund_type(300), redis_.Claim(kClub, mid)) << "the new table's beside it";
  EXPECT_TRUE(ledger_.Conserves(before, ChipsOnTable(second) + fund_type(200)));

  redis_.ProcessDies();
  redis_.RefundAtStart();
  EXPECT_TRUE(ledger_.Conserves(before, 0));
  EXPECT_EQ(fund_type(1000), ledger_.Fund(mid, kClub));
}

// A record the last run's start-up refund could not pay (50 of seat 1's player, his account
// refusing it then) is paid before this run's table writes its own claim over it: his buy-in
// pays it first, and the hand's records then claim what the table holds of him alone.
TEST_F(CrashRefundTest, AClaimTheLastRunLeftIsPaidBeforeTheTableClaimsItsOwn) {
  const int mid = static_cast<int>(MidOf(1));
  ASSERT_EQ(0, real_store_->WriteTableFund(kClub, mid, fund_type(50), 0));
  ledger_.SetFailingFor(mid, true);
  EXPECT_EQ(0, redis_.RefundAtStart());
  ledger_.SetFailingFor(mid, false);
  ASSERT_EQ(fund_type(50), redis_.Claim(kClub, mid)) << "left by the last run";

  TestDeZhouRoom* room = Dealt(Options(6), {{1, 200}, {2, 200}});  // his account opens at 1000
  EXPECT_EQ(fund_type(850), ledger_.Fund(mid, kClub)) << "the 50 paid, then the buy-in taken";
  EXPECT_EQ(fund_type(200), redis_.Claim(kClub, mid)) << "the buy-in alone";
  const fund_type before = Everything(room);
  const int winner = PlayHandWithAFee(room);
  const fund_type stack = winner == 1 ? fund_type(238) : fund_type(160);
  EXPECT_EQ(stack, redis_.Claim(kClub, mid)) << "the hand's record";

  redis_.ProcessDies();
  redis_.RefundAtStart();
  EXPECT_TRUE(ledger_.Conserves(before, 0));
}

// Where the process dies while the creator's fund pays an insured out, and what the next start
// leaves the buyer and the creator: the buyer's record claims his payout exactly when the
// creator's fund paid it, whichever step the process reached.
enum class Death {
  kBeforeTheDebit,        // the buyer's record names the creator's debit, not made yet
  kAfterTheDebit,         // the debit is made, nothing written after it
  kOnceThePayoutIsShown,  // the table has shown the payout; the hand goes on
  kAfterTheHand,          // the hand is settled and its records written
};

const char* NameOf(Death death) {
  switch (death) {
    case Death::kBeforeTheDebit:
      return "BeforeTheDebit";
    case Death::kAfterTheDebit:
      return "AfterTheDebit";
    case Death::kOnceThePayoutIsShown:
      return "OnceThePayoutIsShown";
    case Death::kAfterTheHand:
      break;
  }
  return "AfterTheHand";
}

struct InsuredDeath {
  Death death;
  // The debit's answer is lost and the database cannot be asked yet; it was not made, which
  // the look-up finds out only after the stop (the table took the system for the payer).
  bool lost;
  fund_type buyer;    // his fund after the refund: 900 beside the table and what it gives back
  fund_type creator;  // the insurer's fund after the refund
  fund_type house = 0;  // what the system paid in: the payout, where the hand stands without him
};

class InsuredOutCrashTest : public CrashRefundTest,
                            public ::testing::WithParamInterface<InsuredDeath> {};

// Heads-up, both all-in for 100 before the flop; on the flop 2h 9h Kc seat 1 (As Ac) buys 20 of
// insurance against seat 2's hearts at odds 3, and the turn 3h pays him 40 from the creator's
// fund; seat 2's flush takes the pot.
TEST_P(InsuredOutCrashTest, TheNextStartRefundsThePayoutExactlyWhenTheCreatorPaidIt) {
  const InsuredDeath& param = GetParam();
  proto::CProtoPlayType options = Options(6);
  options.mutable_m_dezhou()->set_m_insurance(true);
  TestDeZhouRoom* room =
      Dealt(options, {{1, 100}, {2, 100}}, {"As", "Ac", "7h", "8h", "2h", "9h", "Kc", "3h", "4d"});
  const fund_type before = Everything(room);
  RedisOutage::Image image = redis_.Now();
  if (param.lost) ledger_.LoseNextAnswerOf(static_cast<int>(kCreator));
  ledger_.AroundEachMove([&](const Ledger::Call& move, bool made) {
    const bool debit = move.op == "fund" && move.change < fund_type(0);
    if (!debit || move.mid != static_cast<int>(kCreator)) return;
    if ((param.death == Death::kBeforeTheDebit && !made) ||
        (param.death == Death::kAfterTheDebit && made)) {
      image = redis_.Now();
    }
  });
  Raise(1, "99");
  Call(2);
  AdvanceMs(3500);  // the run-out's pause before the offer
  Buy(1, 0, 20, 20);
  ASSERT_EQ(fund_type(40), room->GetSeatData(1)->final_score_) << "the out is paid at once";
  if (param.death == Death::kOnceThePayoutIsShown) image = redis_.Now();
  const auto running = [room] {
    return room->game_state_ == RoomInterface::Playing ||
           room->game_state_ == RoomInterface::Freezing;  // the showdown
  };
  for (int step = 0; step < 60 && running(); ++step) {
    if (At(2)->Count(proto_dezhou::NotifyInsuranceInfo) > 0) Refuse(2);
    AdvanceMs(500);
  }
  ASSERT_FALSE(running()) << "the hand is settled";
  if (param.death == Death::kAfterTheHand) image = redis_.Now();
  ledger_.AroundEachMove(nullptr);

  redis_.DiedAt(image);
  redis_.RefundAtStart();
  EXPECT_TRUE(ledger_.Conserves(before + param.house, 0));
  EXPECT_EQ(param.buyer, ledger_.Fund(static_cast<int>(MidOf(1)), kClub));
  EXPECT_EQ(param.creator, CreatorFund());
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, InsuredOutCrashTest,
    ::testing::Values(InsuredDeath{Death::kBeforeTheDebit, false, 1000, 1000},
                      InsuredDeath{Death::kAfterTheDebit, false, 1040, 960},
                      InsuredDeath{Death::kOnceThePayoutIsShown, false, 1040, 960},
                      InsuredDeath{Death::kAfterTheHand, false, 940, 965},
                      InsuredDeath{Death::kAfterTheDebit, true, 1000, 1000},
                      InsuredDeath{Death::kOnceThePayoutIsShown, true, 1000, 1000},
                      InsuredDeath{Death::kAfterTheHand, true, 940, 1005, 40}),
    [](const ::testing::TestParamInfo<InsuredDeath>& info) {
      return std::string(NameOf(info.param.death)) + (info.param.lost ? "AnswerLost" : "");
    });

}  // namespace
}  // namespace roomtest
