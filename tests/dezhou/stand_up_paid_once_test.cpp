// A stand-up whose payment's answer is lost, on the real MariaDB (behind a relay) and a Redis of
// the test's own: the seat stays where it is, out of play, and a second stand-up pays nothing
// again, until the payment is found out, by whoever finds it first; then the stand-up finishes
// at once, or the seat plays again.
#include <ostream>
#include <string>

#include "money_hand_fixture.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

class StandUpPaidOnceTest : public MoneyHandTest {
 protected:
  // The first player stands up and the payment's statement meets `fault`, nobody able to look it
  // up; his fund meanwhile is `fund_meanwhile`. Then the database answers again.
  void StandUpWithThePaymentNotFoundOut(MySqlRelay::Fault fault, fund_type fund_meanwhile) {
    // The first player seated with 999 of his 1000.
    TestDeZhouRoom* room = ClubTable({{1, 999}, {2, 400}});
    FakePlayer* player = At(1);
    const int mid = Mid(1);
    EXPECT_EQ(fund_type(1), money_.Fund(mid));
    money_.relay().Arm(fault, "`ChangeClubFund`(999.0,", 1, true);
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, StandUp(player));
    EXPECT_EQ(1, player->GetSeat()) << "the seat stays";
    EXPECT_EQ(fund_type(999), room->GetSeatData(1)->final_score_);
    EXPECT_EQ(fund_type(999), money_.Claim(mid)) << "the record claims it, naming the payment";
    EXPECT_NE("", money_.Pending(mid));
    // Asked again, nothing is paid again.
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, StandUp(player));
    EXPECT_EQ(fund_meanwhile, money_.Fund(mid));
    // The seat is dealt into no hand meanwhile: one seat cannot play alone.
    Start();
    EXPECT_NE(RoomInterface::Playing, room->game_state_);

    // The database answers again: the payment is found out, made if it was not, and the
    // stand-up finishes.
    money_.RestoreDatabase();
    EXPECT_TRUE(MoneyChanges::SettleAll());
    EXPECT_EQ(0, player->GetSeat());
    EXPECT_EQ(0, player->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err());
    EXPECT_EQ(fund_type(1000), money_.Fund(mid));
    if (fault == MySqlRelay::Fault::kHoldQuery) ReleaseHeld();
    EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "his record is settled";
    money_.Restart();  // refunds the other seat's record
    EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "paid once";
  }

  int StandUp(FakePlayer* player) {
    player->ClearReceived();
    Send(player, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    return player->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err();
  }
  int SitDownAgain(FakePlayer* player) {
    player->ClearReceived();
    Send(player, proto::ReqPlayerSitDown, proto::CProtoReqPlayerSitDown());
    return player->Last<proto::CProtoRspPlayerSitDown>(proto::RspPlayerSitDown).err();
  }
};

// Who finds out a stand-up's payment once the database answers again: the money retry's round,
// another change of the player's account (which looks his earlier ones up first), or the
// player himself asking the table something.
enum class Finder { kRetry, kAnotherChange, kStandUpAgain, kLeave, kSitDownAgain };

struct FinderCase {
  const char* what;
  Finder finder;
  MySqlRelay::Fault fault;  // what the payment's statement met while nobody could look it up
  int game;                 // 23 hold'em, 24 Omaha
};

// Names the case in the test's name.
void PrintTo(const FinderCase& c, std::ostream* out) { *out << c.what; }

class FoundOutStandUpTest : public StandUpPaidOnceTest,
                            public ::testing::WithParamInterface<FinderCase> {};

TEST_P(FoundOutStandUpTest, TheSeatIsLetGoAsSoonAsAnyoneFindsThePaymentOut) {
  const FinderCase& c = GetParam();
  proto::CProtoPlayType options = ClubOptions();
  options.mutable_m_comm()->set_m_gameid(c.game);
  TestDeZhouRoom* room = ClubTable({{1, 999}, {2, 400}}, options);
  FakePlayer* player = At(1);
  const int mid = Mid(1);
  money_.relay().Arm(c.fault, "`ChangeClubFund`(999.0,", 1, true);
  ASSERT_EQ(proto::ERROR_SERVER_ERROR, StandUp(player));
  ASSERT_EQ(1, player->GetSeat());

  money_.RestoreDatabase();
  player->ClearReceived();
  switch (c.finder) {
    case Finder::kRetry:
      MoneyChanges::SettleAll();
      break;
    case Finder::kAnotherChange:
      MoneyChanges::Settle(MoneyAccount::Fund(mid, money_.club()));
      break;
    case Finder::kStandUpAgain:
      EXPECT_EQ(0, StandUp(player)) << "his stand-up is finished, not refused";
      break;
    case Finder::kLeave:
      EXPECT_EQ(0, room->Leave(player)) << "he leaves, not refused";
      break;
    case Finder::kSitDownAgain:
      EXPECT_NE(proto::ERROR_ALREADY_SITDOWN, SitDownAgain(player)) << "he may sit again";
      break;
  }
  // At once: no round of the money retry has run for it.
  EXPECT_EQ(0, player->GetSeat()) << "the seat let him go";
  EXPECT_EQ(nullptr, room->GetSeatData(1)->player_);
  EXPECT_EQ(0, player->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err());
  EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "his stack, paid once";
  if (c.fault == MySqlRelay::Fault::kHoldQuery) ReleaseHeld();
  EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "his record is settled";
  money_.Restart();  // refunds the other seat's record
  EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "paid once";
}

INSTANTIATE_TEST_SUITE_P(
    Finders, FoundOutStandUpTest,
    ::testing::Values(
        FinderCase{"retry", Finder::kRetry, MySqlRelay::Fault::kLoseAnswer, 23},
        FinderCase{"another_change", Finder::kAnotherChange, MySqlRelay::Fault::kLoseAnswer, 23},
        FinderCase{"stand_up_again", Finder::kStandUpAgain, MySqlRelay::Fault::kLoseAnswer, 23},
        FinderCase{"stand_up_again_never_arrived", Finder::kStandUpAgain,
                   MySqlRelay::Fault::kHoldQuery, 23},
        FinderCase{"leave", Finder::kLeave, MySqlRelay::Fault::kLoseAnswer, 23},
        FinderCase{"sit_down_again", Finder::kSitDownAgain, MySqlRelay::Fault::kLoseAnswer, 23},
        FinderCase{"omaha_stand_up_again", Finder::kStandUpAgain, MySqlRelay::Fault::kLoseAnswer,
                   24}),
    [](const ::testing::TestParamInfo<FinderCase>& info) { return std::string(info.param.what); });

TEST_F(StandUpPaidOnceTest, APaymentThatCommittedFinishesTheStandUpOnceFoundOut) {
  StandUpWithThePaymentNotFoundOut(MySqlRelay::Fault::kLoseAnswer, 1000);
}

TEST_F(StandUpPaidOnceTest, APaymentThatNeverArrivedIsMadeOnceFoundOutAndTheLateOneFails) {
  StandUpWithThePaymentNotFoundOut(MySqlRelay::Fault::kHoldQuery, 1);
}

}  // namespace
}  // namespace roomtest
