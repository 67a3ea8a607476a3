// A Big Pineapple table is cleared while a store will not take its payments back to the players:
// an administrator dismisses it, its owner does, or its time runs out before it starts. Each
// player's fund record goes on claiming his stack, and the money retry pays it as soon as the
// store takes it again, while the process lives on. Nobody waits for a restart, the next start
// pays nothing more, and a stop at any step leaves every unit moved exactly once.

#include <ostream>
#include <string>

#include "bp_room_fixture.h"
#include "harness/money_faults.h"
#include "harness/money_steps.h"
#include "harness/money_test.h"

namespace roomtest {
namespace {

using Refusal = MoneyFaults::Refusal;

// How the table is cleared.
enum class How { kGm, kOwner, kTimeRunsOut };

struct BpDismissalCase {
  const char* what;
  Refusal refusal;
  How how = How::kGm;
};

void PrintTo(const BpDismissalCase& c, std::ostream* out) { *out << c.what; }

class BpDismissalRetryTest : public MoneyTest<BpRoomTest>,
                             public ::testing::WithParamInterface<BpDismissalCase> {
 protected:
  // Seat `no` is player money_.Mid(no), the creator money_.Mid(9); each holds 1000 at first.
  int Mid(int no) const { return money_.Mid(no); }
  fund_type Funds() {
    fund_type total = 0;
    for (const auto& [mid, account] : money_.Accounts()) total += account.fund;
    return total;
  }

};

TEST_P(BpDismissalRetryTest, WhatTheStoreRefusedIsPaidOnceItTakesItWithoutARestart) {
  money_.Open(Mid(9), 1000);
  proto::CProtoPlayType options = Options(3, "1");
  options.mutable_m_comm()->set_m_club_id(money_.club());
  BpRoom* room = OpenRoom(options, static_cast<uid_type>(Mid(9)));
  for (int no : {1, 2}) {
    money_.Open(Mid(no), 1000);
    Seat(room, Player(static_cast<uid_type>(Mid(no))), no, 200);
  }
  const fund_type before = Funds() + room->ChipsOnTable();
  MoneySteps points(&money_, {}, MoneyRecords::Reading::PokerTables(static_cast<int>(Mid(9))));
  points.Begin();
  FakePlayer* owner = Player(static_cast<uid_type>(Mid(9)));
  Enter(owner, room);
  ASSERT_TRUE(money_.BeginRefusal(GetParam().refusal)) << money_.error();
  points.Mark("the store refuses");

  switch (GetParam().how) {
    case How::kGm:
      room->GmDismiss();
      break;
    case How::kOwner:
      Send(owner, proto::ReqDismissRoom, proto::CProtoReqDismissRoom());
      break;
    case How::kTimeRunsOut:
      AdvanceMs(31LL * 60 * 1000);
      break;
  }
  EXPECT_EQ(0, room->GetID()) << "the room is cleared";
  EXPECT_EQ(fund_type(0), room->ChipsOnTable());
  EXPECT_GT(before, Funds()) << "somebody's payment was refused";
  points.Mark("dismissed");

  ASSERT_TRUE(money_.EndRefusal(GetParam().refusal)) << money_.error();
  MoneyFaults::RetryRounds();
  points.End();
  for (int no : {1, 2}) {
    EXPECT_EQ(fund_type(1000), money_.Fund(Mid(no))) << "seat " << no << " paid without a restart";
  }
  EXPECT_EQ(before, Funds()) << "every unit paid once";
  money_.ExpectSettledWithoutARestart();
  points.ExpectEachStopAsAQuietOne(MoneySteps::Total::kKept);
}

INSTANTIATE_TEST_SUITE_P(
    Dismissals, BpDismissalRetryTest,
    ::testing::Values(
        BpDismissalCase{"WhileRedisRefusesWrites", Refusal::kRedisRefusesWrites},
        BpDismissalCase{"WhileTheDatabaseIsAway", Refusal::kDatabaseAway},
        BpDismissalCase{"WithARefundFoundNotMade", Refusal::kFundChangeFoundNotMade},
        BpDismissalCase{"OwnerWhileRedisRefusesWrites", Refusal::kRedisRefusesWrites, How::kOwner},
        BpDismissalCase{"OwnerWhileTheDatabaseIsAway", Refusal::kDatabaseAway, How::kOwner},
        BpDismissalCase{"OwnerWithARefundFoundNotMade", Refusal::kFundChangeFoundNotMade,
                        How::kOwner},
        BpDismissalCase{"TimeOutWhileRedisRefusesWrites", Refusal::kRedisRefusesWrites,
                        How::kTimeRunsOut},
        BpDismissalCase{"TimeOutWhileTheDatabaseIsAway", Refusal::kDatabaseAway, How::kTimeRunsOut},
        BpDismissalCase{"TimeOutWithARefundFoundNotMade", Refusal::kFundChangeFoundNotMade,
                        How::kTimeRunsOut}),
    [](const ::testing::TestParamInfo<BpDismissalCase>& info) {
      return std::string(info.param.what);
    });

}  // namespace
}  // namespace roomtest
