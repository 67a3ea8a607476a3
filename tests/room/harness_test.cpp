// The room test harness itself: the fakes must catch the faults they exist for.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Tracer.h"
#include "harness/room_fixture.h"
#include "harness/sql_capture.h"
#include "harness/stacked_deck.h"
#include "poker/CardGenerator.h"
#include "src/Player.h"
#include "support/service_test.h"

namespace {

using roomtest::FakePlayer;
using roomtest::StandInRoom;

// Exercises the test doubles the room tests rely on: the player core, message driver, money
// ledger, clock, stacked deck and SQL capture. Most tests drive one double into a fault, such as
// an incomplete message or an overdraft, and check that it is reported or refused and leaves no
// trace where it must not. Where the double reports by failing the running test, the call is
// wrapped so that the expected failure counts as a pass. The deck and SQL tests stand apart from
// the room fixture, and the SQL one needs a live MySQL server.
class HarnessTest : public roomtest::RoomFixture {};

// One kick has to clear three places: the core's hold on the player, the room's player list and
// the seat. The core also logs the departure in `left`.
TEST_F(HarnessTest, TheKickReleasesThePlayerForGood) {
  StandInRoom* room = MakeRoom();
  FakePlayer* alice = NewPlayer(1001);
  Enter(alice, room);
  room->SeatPlayer(alice, 3, 50);
  EXPECT_EQ(room->Kick(1001, false), 0);
  EXPECT_FALSE(core_.Holds(1001));
  EXPECT_EQ(room->GetPlayer(1001), nullptr);
  EXPECT_EQ(room->GetSeatData(3)->player_, nullptr);
  ASSERT_EQ(core_.left.size(), 1u);
  EXPECT_TRUE(core_.left[0].notify);
}

TEST_F(HarnessTest, APoolRobotGoesBackToThePoolWhenReleased) {
  StandInRoom* room = MakeRoom();
  core_.AddPoolRobot(2001);
  PlayerInterface* robot = core_.PopRobot(room->getRoomCfg());
  ASSERT_NE(robot, nullptr);
  // The pool held a single robot, so it stays empty until the kick below hands that same object
  // back.
  EXPECT_EQ(core_.PopRobot(room->getRoomCfg()), nullptr);
  Enter(robot, room);
  kick_(robot, false);
  EXPECT_FALSE(core_.Holds(2001));
  EXPECT_EQ(core_.PopRobot(room->getRoomCfg()), robot);
}

TEST_F(HarnessTest, ARequestMissingARequiredFieldNeverReachesTheRoom) {
  StandInRoom* room = MakeRoom();
  FakePlayer* alice = NewPlayer(1001);
  Enter(alice, room);
  proto::CProtoNotifyNotice incomplete;
  incomplete.set_type(1);  // msg is required
  // The macro passes only if exactly one non-fatal failure occurs and its text contains the given
  // words. The inner EXPECT_EQ must therefore hold, because a wrong return value would add a
  // second failure.
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(Send(alice, proto::NotifyNotice, incomplete),
                                    roomtest::MessageDriver::kNotDelivered),
                          "does not parse");
  EXPECT_TRUE(room->offered.empty());

  // Parsed into the type registered for the command, as the server's dispatch does.
  driver_.Register(proto::ReqAddTaskValue, proto::CProtoReqAddTaskValue());
  proto::CProtoReqAddTaskValue task;
  task.set_m_mid(1);
  task.set_m_tasktype(2);
  task.set_m_taskvalue(3);
  // The handler's 0 is what Send returns below, which shows that the message went all the way to
  // the room and back.
  room->on_message = [](PlayerInterface*, int, google::protobuf::Message*) { return 0; };
  EXPECT_EQ(Send(alice, proto::ReqAddTaskValue, task), 0);
  ASSERT_EQ(room->offered.size(), 1u);
  EXPECT_EQ(room->offered[0].type, "proto.CProtoReqAddTaskValue");
}

TEST_F(HarnessTest, AMessageToAPlayerMissingARequiredFieldFails) {
  FakePlayer* alice = NewPlayer(1001);
  proto::CProtoNotifyNotice incomplete;
  incomplete.set_type(1);
  EXPECT_NONFATAL_FAILURE(alice->SendProto(proto::NotifyNotice, &incomplete),
                          "misses required fields");
  // A null body is accepted as a message without content and raises no failure. The count of 2
  // includes the incomplete message too: it is reported, but still recorded.
  alice->SendProto(proto::NotifyNotice, nullptr);
  EXPECT_EQ(alice->Count(proto::NotifyNotice), 2);
}

TEST_F(HarnessTest, TheLedgerRefusesOverdraftsAndFailuresAndChecksConservation) {
  FakePlayer* alice = NewPlayer(1001, 100, 8);
  const fund_type before = ledger_.Total();
  std::string room = "123456";
  std::string agent = "0";
  // Overdrawn by 0.1 and refused whole, so the fund is still 100 when the next line takes 60 and
  // leaves 40.
  EXPECT_EQ(alice->update_club_fund(-100.1, 8, 0, 23, 0, 3, room, agent), MoneyOutcome::kRefused);
  EXPECT_EQ(alice->update_club_fund(-60, 8, 0, 23, 0, 3, room, agent), MoneyOutcome::kApplied);
  // The 60 is the money now held outside the ledger: 40 left plus 60 equals the total before.
  // Claiming 59.9 must fail, so a drift of 0.1 is noticed.
  EXPECT_TRUE(ledger_.Conserves(before, 60));
  EXPECT_FALSE(ledger_.Conserves(before, 59.9));
  ledger_.SetFailing(true);
  EXPECT_EQ(alice->update_club_fund(60, 8, 0, 23, 0, 3, room, agent), MoneyOutcome::kRefused);
  EXPECT_EQ(MoneyOutcome::kRefused, alice->UpdateCardGold(1, 8, 0, 0, 3, room));
  ledger_.SetFailing(false);
  EXPECT_EQ(ledger_.Fund(1001, 8), 40);
  // Of the three fund changes tried, the overdraft is logged as not applied and the debit as
  // applied. The credit tried while the ledger was failing leaves no "fund" entry.
  std::vector<bool> fund_changes;
  for (const auto& call : ledger_.calls()) {
    if (call.op == "fund") fund_changes.push_back(call.applied);
  }
  EXPECT_EQ(fund_changes, (std::vector<bool>{false, true}))
      << "a failing ledger refuses the buy-in before its fund is touched";
}

// The static calls take only a player id, so they must find the same ledger as the player object
// does: 100 - 30 = 70.
TEST_F(HarnessTest, ThePlayersStaticMoneyOperationsBookOnTheLedger) {
  NewPlayer(1001, 100, 8);
  EXPECT_EQ(Player::get_create_fund(1001, 8), 100);
  EXPECT_EQ(Player::update_club_fund_(1001, -30, 8, 100, 0, 23, 1, 3, "123456", "0", "0"),
            MoneyOutcome::kApplied);
  EXPECT_EQ(ledger_.Fund(1001, 8), 70);
  int cards = 0;
  // Taking 101 from 100 cards is refused, yet the untouched balance is still written to `cards`,
  // which started at 0.
  EXPECT_FALSE(Player::ChangeCardCount_(1001, -101, cards, 3, "", ""));
  EXPECT_EQ(cards, 100);
}

TEST_F(HarnessTest, TheWallClockMovesWithTheTimers) {
  StandInRoom* room = MakeRoom();
  const time_t start = room->Now();
  // Now() counts whole seconds, so 179999 ms reads as 179. The last millisecond completes second
  // 180, which shows that the remainder is carried between advances.
  AdvanceMs(179999);
  EXPECT_EQ(room->Now() - start, 179);
  AdvanceMs(1);
  EXPECT_EQ(room->Now() - start, 180);
}

TEST(StackedDeckTest, TheDeckDealsTheStackedCardsFirst) {
  const std::vector<std::string> deal = {"As", "Kd", "2c", "Th", "7s"};
  roomtest::StackedDeck stacked(deal);
  CardGeneratorSSS deck(CardGeneratorSSS::POKER_CARD_GENERATOR, stacked);
  // The second round shows that Reset puts the stacked cards back on top. Each time 52 - 5 = 47
  // cards remain.
  for (int hand = 0; hand < 2; ++hand) {
    deck.Reset(1);
    Cards dealt;
    deck.GenRandGroup(dealt, 5);
    std::vector<std::string> names;
    for (const CardPtr& card : dealt) names.push_back(card->getName());
    EXPECT_EQ(names, deal);
    EXPECT_EQ(deck.count(), 47);
  }
}

class SqlCaptureTest : public testsupport::MySqlTest {};

TEST_F(SqlCaptureTest, EveryRecordRunsAgainstTheRealSchema) {
  roomtest::SqlCapture capture;
  std::string error;
  // Connecting comes before the first WriteLog, as the records are checked by running them on the
  // server.
  ASSERT_TRUE(capture.Connect(&error)) << error;
  Tracer::getInstance()->WriteLog("SELECT 1");
  // A statement the server rejects is still kept as a record, in order, with the server's message
  // in `error`. Failures() must name the missing table so that a failing test can show the cause.
  Tracer::getInstance()->WriteLog("INSERT INTO `no_such_table` VALUES (1)");
  ASSERT_EQ(capture.records().size(), 2u);
  EXPECT_EQ(capture.records()[0].error, "");
  EXPECT_NE(capture.records()[1].error, "");
  EXPECT_NE(capture.Failures().find("no_such_table"), std::string::npos);
}

}  // namespace
