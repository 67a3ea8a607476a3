// An insured out the creator's fund pays while nobody can tell whether his debit was made, on the
// real MariaDB (behind a relay) and a Redis of the test's own: the buyer's stack takes the
// payout at once, and once the debit is found out the insurer's balances say who paid it (the
// creator when it was made, the system when it was not), in the room's running balances and the
// records an operator reconciles with the accounts, whenever it is found out. A room whose
// session ended meanwhile is left as it is.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "money_hand_fixture.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

// When the creator's debit is found out.
enum class Found { kDuringTheHand, kAfterTheHand, kAfterTheRoomEnded };

struct DebitCase {
  const char* what;
  MySqlRelay::Fault fault;  // kLoseAnswer: the debit was made; kHoldQuery: it never arrived
  Found found;
  int game;  // 23 hold'em, 24 Omaha
};

// Names the case in the test's name.
void PrintTo(const DebitCase& c, std::ostream* out) { *out << c.what; }

class InsurerDebitFoundOutTest : public MoneyHandTest,
                                 public ::testing::WithParamInterface<DebitCase> {
 protected:
  // The hand's written account (the text history's last step of the result).
  static const proto_dezhou::CProtoAccountGuideCal* HandAccount(TestDeZhouRoom* room) {
    for (const auto& step : room->log_game_detail_text_dz_.m_oper()) {
      if (step.m_opttype() == proto_dezhou::CProtoStepsInfoDZ::emText) return &step.m_text();
    }
    return nullptr;
  }
};

TEST_P(InsurerDebitFoundOutTest, TheInsurerThatPaidTheOutIsBookedOnceTheDebitIsFoundOut) {
  const DebitCase& c = GetParam();
  // Heads-up, both all-in for 100 before the flop; on the flop 2h 9h Kc seat 1 buys 20 of
  // insurance against seat 2's outs and the turn 3h is one. Hold'em: As Ac against 7h 8h, 9
  // outs at odds 3, 40 paid. Omaha: As Ac Kd Qc against 7h 8h Jd Jc, 10 outs at odds 2, 20 paid.
  // The creator's fund covers it.
  const bool omaha = c.game == 24;
  proto::CProtoPlayType options = ClubOptions();
  options.mutable_m_comm()->set_m_gameid(c.game);
  options.mutable_m_dezhou()->set_m_insurance(true);
  const std::vector<std::string> holdem_deal = {"As", "Ac", "7h", "8h", "2h",
                                                "9h", "Kc", "3h", "4d"};
  const std::vector<std::string> omaha_deal = {"As", "Ac", "Kd", "Qc", "7h", "8h", "Jd",
                                               "Jc", "2h", "9h", "Kc", "3h", "4d"};
  TestDeZhouRoom* room = ClubDealt({{1, 100}, {2, 100}}, options, omaha ? omaha_deal : holdem_deal);
  const int creator = static_cast<int>(CreatorMid());
  const fund_type payout = omaha ? fund_type(20) : fund_type(40);
  const bool made = c.fault == MySqlRelay::Fault::kLoseAnswer;
  MoneyRecords records(&money_, TableReading());
  ASSERT_TRUE(records.Started()) << records.error();
  const MoneyRecords::Mark from = records.Now();
  const fund_type before = Everything(room, 2);
  Raise(1, "99");
  Call(2);
  AdvanceMs(3500);  // the run-out's pause before the offer

  // The creator's debit meets the fault, and nobody can look it up.
  money_.relay().Arm(c.fault, "`ChangeClubFund`(-" + payout.str(1) + ",", 1, true);
  Buy(1, 0, 20, 20);
  ASSERT_TRUE(money_.relay().Hit()) << "the creator's debit met the fault";
  EXPECT_EQ(payout, room->GetSeatData(1)->final_score_) << "the out is paid at once";

  if (c.found == Found::kDuringTheHand) FindOut(c.fault);
  for (int step = 0; step < 60 && (room->game_state_ == RoomInterface::Playing ||
                                   room->game_state_ == RoomInterface::Freezing);
       ++step) {
    if (At(1)->Count(proto_dezhou::NotifyInsuranceInfo) > 1) Refuse(1);
    if (At(2)->Count(proto_dezhou::NotifyInsuranceInfo) > 0) Refuse(2);
    AdvanceMs(500);
  }
  UntilSettled(room);
  if (c.found == Found::kDuringTheHand) {
    // The hand's own account says who insured it.
    const proto_dezhou::CProtoAccountGuideCal* account = HandAccount(room);
    ASSERT_NE(nullptr, account);
    EXPECT_EQ((made ? -payout : fund_type(0)).str(1), account->baoxian_pot());
    EXPECT_EQ((made ? fund_type(0) : -payout).str(1), account->xitong_pay());
  }
  if (c.found == Found::kAfterTheRoomEnded) room->GmDismiss();
  if (c.found != Found::kDuringTheHand) FindOut(c.fault);
  MoneyFaults::RetryRounds();  // what the dismissal left to the retry

  EXPECT_EQ(made ? fund_type(1000) - payout : fund_type(1000), money_.Fund(creator))
      << "the creator paid the out exactly when his debit was made";
  // What the system paid came from outside the tables.
  const fund_type system_paid = made ? fund_type(0) : payout;
  EXPECT_EQ(before + system_paid, Everything(room, 2)) << "every unit is somebody's";
  if (c.found == Found::kAfterTheRoomEnded) {
    // A session that ended is nobody's to book in: the room may open another meanwhile.
    EXPECT_EQ(fund_type(0), room->xitong_pay);
    EXPECT_EQ(fund_type(0), room->baoxian_pot);
  } else {
    EXPECT_EQ(-system_paid, room->xitong_pay) << "the system's balance";
    EXPECT_EQ(system_paid - payout, room->baoxian_pot) << "the creator's balance";
    // The room's summary row, as the play log keeps it.
    EXPECT_EQ((-system_paid).str(1), room->log_room_brief_.xitong_pay());
    EXPECT_EQ((system_paid - payout).str(1), room->log_room_brief_.baoxian_pot());
  }

  money_.Restart();  // pays back the seats still held
  const std::map<std::string, fund_type> logged = records.Logged({{from, records.Now()}});
  EXPECT_EQ(money_.Fund(creator) - fund_type(1000), logged.at("fund " + std::to_string(creator)))
      << "the creator's rows tell what his fund moved";
  EXPECT_EQ(before + system_paid, Funds(2));
  EXPECT_EQ(0, money_.Restart()) << "nothing is left to pay twice";
}

INSTANTIATE_TEST_SUITE_P(
    Debits, InsurerDebitFoundOutTest,
    ::testing::Values(
        DebitCase{"not_made_found_during_the_hand", MySqlRelay::Fault::kHoldQuery,
                  Found::kDuringTheHand, 23},
        DebitCase{"not_made_found_after_the_hand", MySqlRelay::Fault::kHoldQuery,
                  Found::kAfterTheHand, 23},
        DebitCase{"not_made_found_after_the_room_ended", MySqlRelay::Fault::kHoldQuery,
                  Found::kAfterTheRoomEnded, 23},
        DebitCase{"made_found_during_the_hand", MySqlRelay::Fault::kLoseAnswer,
                  Found::kDuringTheHand, 23},
        DebitCase{"made_found_after_the_hand", MySqlRelay::Fault::kLoseAnswer,
                  Found::kAfterTheHand, 23},
        DebitCase{"omaha_not_made_found_after_the_hand", MySqlRelay::Fault::kHoldQuery,
                  Found::kAfterTheHand, 24}),
    [](const ::testing::TestParamInfo<DebitCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace roomtest
