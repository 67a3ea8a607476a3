// A hand that settles while Redis refuses writes (out of memory) leaves its fund records due:
// among them the record of a seat that stood up during the hand, which must stop claiming his
// chips the pot took, and the creator's claim of the fee, which is paid only once the records
// are written. A table that plays no more hands writes nothing that would carry them out: once
// Redis takes writes again the money retry writes them and the fee is paid, while the process
// lives on, and a stop at any step of that leaves every unit moved exactly once.

#include <optional>

#include "harness/money_steps.h"
#include "money_hand_fixture.h"
#include "src/money/FundRecords.h"

namespace roomtest {
namespace {

class HandRecordsRetryTest : public MoneyHandTest {};

TEST_F(HandRecordsRetryTest, RecordsOfAHandSettledWhileRedisRefusedWritesAreWrittenByTheRetry) {
  TestDeZhouRoom* room = ClubDealt({{1, 200}, {2, 200}, {3, 200}}, ClubOptions(10));
  const fund_type before = Everything(room);
  MoneySteps points(&money_, {}, TableReading());
  points.Begin();
  const int leaver = FoldOnTheFlopWithTenInThePot(room);
  Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  ASSERT_EQ(0, At(leaver)->GetSeat()) << "stood up in the hand";
  EXPECT_EQ(fund_type(10), money_.Claim(Mid(leaver))) << "his chips in the pot";
  points.Mark("stood up");

  ASSERT_TRUE(money_.BeginRefusal(MoneyFaults::Refusal::kRedisRefusesWrites)) << money_.error();
  points.Mark("Redis refuses writes");
  Fold(Turn(room));
  ASSERT_NO_FATAL_FAILURE(UntilSettled(room));
  EXPECT_NE(0u, FundRecords::DueCount()) << "the hand's records wait";
  EXPECT_EQ(fund_type(1000), money_.Fund(static_cast<int>(CreatorMid())))
      << "the fee waits for the hand's records";
  points.Mark("settled while Redis takes no records");

  ASSERT_TRUE(money_.EndRefusal(MoneyFaults::Refusal::kRedisRefusesWrites)) << money_.error();
  MoneyFaults::RetryRounds();
  points.End();
  EXPECT_EQ(0u, FundRecords::DueCount()) << "written without another hand";
  EXPECT_EQ(std::nullopt, money_.Claim(Mid(leaver))) << "his stake went to the pot";
  EXPECT_LT(fund_type(1000), money_.Fund(static_cast<int>(CreatorMid()))) << "the fee is paid";
  for (int no = 1; no <= 3; ++no) {
    if (no == leaver) continue;
    MaJiangSeatData* data = room->GetSeatData(no);
    EXPECT_EQ(std::optional<fund_type>(data->final_score_), money_.Claim(Mid(no)))
        << "seat " << no << " claims his stack after the hand";
  }
  EXPECT_EQ(before, Everything(room));
  EXPECT_EQ(0u, MoneyChanges::Count()) << "nothing left to the retry";
  points.ExpectEachStopAsAQuietOne(MoneySteps::Total::kKept);
}

}  // namespace
}  // namespace roomtest
