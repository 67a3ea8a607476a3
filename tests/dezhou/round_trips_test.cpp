// What a hold'em table makes the event loop wait for, against the real MySQL and Redis: a buy-in
// waits for the record naming its debit and the debit; a hand's start for nothing when no stack
// changed since the last hand's records; a settled hand for one write of every record (the
// seats' and the creator's claim of what the hand owes him), then for each credit the hand owes
// him (the fee, an insurance premium beside it) his record naming it and the credit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hand_fixture.h"
#include "harness/data_layer_connection.h"
#include "harness/loop_waits.h"
#include "harness/real_accounts.h"
#include "src/PlayerCountries.h"
#include "src/RecordWorker.h"
#include "support/number_lease.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

using vantor2::BlockingCalls;

class HoldemRoundTripsTest : public HandTest {
 protected:
  void SetUp() override {
    std::string error;
    if (!accounts_.Start(io_, real_store_, &error)) VANTOR_SERVICE_UNAVAILABLE(error);
    BlockingCalls::MarkLoopThread();
    for (uid_type mid : {kCreatorMid, SeatedMid(1), SeatedMid(2)}) {
      DataLayerExec(Account("REPLACE INTO club_members (club_id, mid, club_fund) VALUES "
                            "(%d, %d, 1000)",
                            mid));
    }
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    for (uid_type mid : {kCreatorMid, SeatedMid(1), SeatedMid(2)}) {
      DataLayerExec(Account("DELETE FROM club_members WHERE club_id = %d AND mid = %d", mid));
      PlayerCountries::Forget(static_cast<int>(mid));
    }
  }

  uid_type SeatedMid(int no) override { return kCreatorMid + static_cast<uid_type>(no); }
  uid_type CreatorMid() override { return kCreatorMid; }

  static std::string Account(const char* format, uid_type mid) {
    char text[160];
    snprintf(text, sizeof text, format, kClub, static_cast<int>(mid));
    return text;
  }
  std::string FundOf(uid_type mid) {
    return DataLayerScalar(
        Account("SELECT club_fund FROM club_members WHERE club_id = %d AND mid = %d", mid));
  }

  // The waits of `action`, the records it sent run first.
  template <typename Action>
  LoopWaits WaitsOf(Action action) {
    const LoopWaits waits = LoopWaitsOf(logger_, action);
    RecordWorker::Get().Drain();
    return waits;
  }

  // The hand of the each-step tests: both put 40 in before the flop, on the flop the first to
  // act bets 40 and the other folds; the winner pays a fee of 2 to the creator. The waits of
  // its start (from the deal) and of its end (from the fold to the settlement).
  struct HandWaits {
    LoopWaits start;
    LoopWaits end;
  };
  HandWaits HandWithAFee(TestDeZhouRoom* room, bool first) {
    HandWaits waits;
    waits.start = WaitsOf([&] {
      if (first) {
        Start();
      } else {
        for (int no : {1, 2}) At(no)->ClearReceived();
        AdvanceMs(7000);  // the next hand is dealt
      }
      WaitForTheFirstTurn(room);
    });
    Raise(Turn(room), "39");
    Call(Turn(room));
    BoardDelay();
    Raise(Turn(room), "40");
    waits.end = WaitsOf([&] {
      Fold(Turn(room));
      UntilSettled(room);
    });
    return waits;
  }

  // A block of ids of this process's own: the creator's, then the seats'.
  const uid_type kCreatorMid = 5000000 + static_cast<uid_type>(testsupport::ProcessSlot()) * 10;
  RealAccounts accounts_;
  SqlCapture& logger_ = accounts_.logger();
  bool started_ = false;
};

TEST_F(HoldemRoundTripsTest, ABuyInWaitsForTheRecordNamingItsDebitAndTheDebit) {
  TestDeZhouRoom* room = Table(Options(6, "1"), {});
  FakePlayer* player = Player(SeatedMid(1));
  Enter(player, room);
  // His record was never seen by this process: it is read first.
  const LoopWaits first = WaitsOf([&] { Seat(room, player, 1, 200); });
  EXPECT_EQ(1u, first.mysql);
  EXPECT_EQ(2u, first.redis);
  // A top-up: the record is as this process wrote it, the debit's name goes in one write.
  const LoopWaits top_up = WaitsOf([&] {
    std::string param = std::to_string(room->GetID());
    std::string agent = "0";
    EXPECT_EQ(MoneyOutcome::kApplied,
              player->update_club_fund(-50, kClub, 250, 23, 0, 3, param, agent));
  });
  EXPECT_EQ(1u, top_up.mysql);
  EXPECT_EQ(1u, top_up.redis);
  EXPECT_EQ("750.0", FundOf(SeatedMid(1)));
}

TEST_F(HoldemRoundTripsTest, ASettledHandWaitsForOneWriteOfItsRecordsAndTheFeeCredit) {
  TestDeZhouRoom* room = Table(Options(6, "1"), {{1, 200}, {2, 200}});
  const HandWaits first = HandWithAFee(room, true);
  // The creator's record of club fund owed is read once, the first time it claims a fee.
  EXPECT_EQ(1u, first.end.mysql);
  EXPECT_EQ(3u, first.end.redis);

  const HandWaits second = HandWithAFee(room, false);
  // The stacks the last hand's records claim are the next hand's: nothing is written.
  EXPECT_EQ(0u, second.start.mysql);
  EXPECT_EQ(0u, second.start.redis);
  // Every seat's record and the creator's claim in one write, then his record naming the fee's
  // credit, then the credit.
  EXPECT_EQ(1u, second.end.mysql);
  EXPECT_EQ(2u, second.end.redis);

  EXPECT_EQ("1004.0", FundOf(kCreatorMid)) << "two fees of 2";
  EXPECT_EQ("", logger_.Failures());
}

// Heads-up, both all-in for 100 before the flop, As Ac against 7h 8h; on the flop seat 1 buys
// 20 of insurance, the turn 3c misses: his 20 is owed to the creator, who insures, beside the
// winner's fee. Each credit costs its own named write and credit.
TEST_F(HoldemRoundTripsTest, AnInsurancePremiumAddsItsNamedWriteAndItsCredit) {
  proto::CProtoPlayType options = Options(6, "1");
  options.mutable_m_dezhou()->set_m_insurance(true);
  TestDeZhouRoom* room =
      Table(options, {{1, 100}, {2, 100}}, {"As", "Ac", "7h", "8h", "2h", "9h", "Kc", "3c", "4d"});
  Start();
  WaitForTheFirstTurn(room);
  Raise(1, "99");
  Call(2);
  AdvanceMs(3500);  // the run-out's pause before the offer
  Buy(1, 0, 20, 20);
  const int offers = At(1)->Count(proto_dezhou::NotifyInsuranceInfo);
  const LoopWaits end = WaitsOf([&] { UntilSettledRefusingInsurance(room, {{1, offers}}); });
  // At the turn, the creator's fund, which decides whether he or the system insures. At the
  // settlement, his record of club fund owed read (this process's first claim in it), one write
  // of every record; the premium's and the fee's credits each named and made.
  EXPECT_EQ(3u, end.mysql);
  EXPECT_EQ(4u, end.redis);
  EXPECT_EQ("1024.0", FundOf(kCreatorMid)) << "the premium of 20 and a fee";
  EXPECT_EQ("", logger_.Failures());
}

}  // namespace
}  // namespace roomtest
