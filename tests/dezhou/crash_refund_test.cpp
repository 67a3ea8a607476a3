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
    if (testsupport::RunningInCi()) GTEST_FAIL() << redis_.error();
    GTEST_SKIP() << redis_.error();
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

}  // namespace
}  // namespace roomtest
