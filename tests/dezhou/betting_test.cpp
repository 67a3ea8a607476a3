// Betting rounds and turn order: the street and the seat to act after every action, the big
// blind's option, checks that leave a street open, the run-out when nobody can bet.

#include <vector>

#include "hand_fixture.h"

namespace roomtest {
namespace {

class BettingTest : public HandTest {
 protected:
  struct Action {
    int seat;
    char kind;  // 'c' check or call, 'r' bet or raise `amount`, 'f' fold
    const char* amount;
    DeZhouRoom::BettingRound street;  // the street after the action
    int next;                         // the seat to act after it (0: not checked)
  };

  void Play(TestDeZhouRoom* room, const std::vector<Action>& actions, const char* name) {
    for (size_t i = 0; i < actions.size(); ++i) {
      const Action& a = actions[i];
      SCOPED_TRACE(std::string(name) + ", action " + std::to_string(i + 1));
      ASSERT_EQ(a.seat, room->GetCurrentSeat());
      const int street_before = room->GetBettingRound();
      if (a.kind == 'c') Call(a.seat);
      if (a.kind == 'r') Raise(a.seat, a.amount);
      if (a.kind == 'f') Fold(a.seat);
      EXPECT_EQ(a.street, room->GetBettingRound());
      if (a.next != 0) {
        EXPECT_EQ(a.next, room->GetCurrentSeat());
      }
      if (room->GetBettingRound() != street_before) BoardDelay();
    }
  }
};

using R = DeZhouRoom::BettingRound;
constexpr R P = DeZhouRoom::Preflop;
constexpr R F = DeZhouRoom::Flop;
constexpr R T = DeZhouRoom::Turn;
constexpr R V = DeZhouRoom::River;
constexpr R E = DeZhouRoom::End;

// Three seats with 100 each, blinds 1 and 2: seat 1 deals, 2 and 3 post the blinds, and seat 1
// acts first before the flop, seat 2 after it.
TEST_F(BettingTest, StreetsCloseWhenEverySeatHasAnsweredTheLastBet) {
  struct Scenario {
    const char* name;
    std::vector<Action> actions;
  } scenarios[] = {
      {"limp, the big blind's option, checks round every street",
       {{1, 'c', "", P, 2}, {2, 'c', "", P, 3}, {3, 'c', "", F, 2},
        {2, 'c', "", F, 3}, {3, 'c', "", F, 1}, {1, 'c', "", T, 2},
        {2, 'c', "", T, 3}, {3, 'c', "", T, 1}, {1, 'c', "", V, 2},
        {2, 'c', "", V, 3}, {3, 'c', "", V, 1}, {1, 'c', "", E, 0}}},
      {"a raise called round closes the street on the last caller",
       {{1, 'r', "6", P, 2}, {2, 'c', "", P, 3}, {3, 'c', "", F, 2}}},
      {"bet, call, call on the flop",
       {{1, 'c', "", P, 2}, {2, 'c', "", P, 3}, {3, 'c', "", F, 2},
        {2, 'r', "4", F, 3}, {3, 'c', "", F, 1}, {1, 'c', "", T, 2}}},
      {"a check-raise reopens the street for the first checker",
       {{1, 'c', "", P, 2}, {2, 'c', "", P, 3}, {3, 'c', "", F, 2},
        {2, 'c', "", F, 3}, {3, 'r', "5", F, 1}, {1, 'c', "", F, 2}, {2, 'c', "", T, 2}}},
      {"a fold before the flop passes the turn on",
       {{1, 'f', "", P, 2}, {2, 'c', "", P, 3}, {3, 'c', "", F, 2}}},
      {"the big blind raises its option",
       {{1, 'c', "", P, 2}, {2, 'c', "", P, 3}, {3, 'r', "4", P, 1}, {1, 'c', "", P, 2},
        {2, 'c', "", F, 2}}},
  };
  for (const Scenario& s : scenarios) {
    seated_.clear();
    TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
    Play(room, s.actions, s.name);
    room->ClearRoom(false, false);
  }
}

TEST_F(BettingTest, TheBigBlindsOptionComesAfterEverybodyLimped) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  Call(1);
  Call(2);
  EXPECT_EQ(3, room->GetCurrentSeat());
  EXPECT_FALSE(room->preflop_raise);
  const auto offer =
      At(3)->Last<proto_dezhou::CProtoRspUserOperationDZ>(proto_dezhou::RspUserOperationDZ);
  EXPECT_TRUE(offer.m_check());
  EXPECT_EQ("0.0", offer.m_ifactor());
  EXPECT_EQ("1.0", offer.m_sfactor());
}

TEST_F(BettingTest, AnAllinCalledBeforeTheFlopRunsTheBoardOutAndShowsTheHands) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}},
                               {"As", "Ad", "Ks", "Kd", "Qs", "Qd", "2c", "7h", "9d", "4s", "3c"});
  Raise(1, "100");
  Fold(2);
  Call(3);
  EXPECT_EQ(DeZhouRoom::End, room->GetBettingRound());
  EXPECT_EQ(5u, room->Center_Cards_.size());
  EXPECT_EQ(0, Stack(room, 1));
  EXPECT_EQ(0, Stack(room, 3));
  EXPECT_EQ(201, Pool(room));

  // Everybody sees the hands still in, never the folded one.
  for (FakePlayer* viewer : {At(1), At(2), At(3), creator_}) {
    const auto shown =
        viewer->Received<proto_dezhou::CProtoNotifyPlayerHoldCard>(proto_dezhou::NotifyPlayerHoldCard);
    ASSERT_EQ(1u, shown.size());
    ASSERT_EQ(2, shown[0].item_size());
    EXPECT_EQ(1, shown[0].item(0).seatno());
    EXPECT_EQ("As", shown[0].item(0).m_card(0));
    EXPECT_EQ(3, shown[0].item(1).seatno());
    EXPECT_EQ("Qd", shown[0].item(1).m_card(1));
  }
  // Each street was shown (flop, turn, river); nobody was offered a turn after the call.
  EXPECT_EQ(4, At(1)->Count(proto_dezhou::RspShowCardDZ));
  EXPECT_EQ(1, At(3)->Count(proto_dezhou::RspUserOperationDZ));
}

TEST_F(BettingTest, AnAllinOnTheFlopCalledRunsOutWithoutFurtherTurns) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 50}});
  // Heads-up: seat 1 deals and posts the small blind.
  Call(1);
  Call(2);
  ASSERT_EQ(DeZhouRoom::Flop, room->GetBettingRound());
  BoardDelay();
  EXPECT_EQ(2, room->GetCurrentSeat());
  Raise(2, "48");  // all of it
  EXPECT_EQ(DeZhouRoom::Flop, room->GetBettingRound());
  EXPECT_EQ(1, room->GetCurrentSeat());
  Call(1);
  EXPECT_EQ(DeZhouRoom::End, room->GetBettingRound());
  EXPECT_EQ(1, At(1)->Count(proto_dezhou::NotifyPlayerHoldCard));
  EXPECT_EQ(50, Stack(room, 1));
}

TEST_F(BettingTest, ActionsOutOfTurnOrStateAreDropped) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  Call(2);   // not his turn
  Fold(3);   // not his turn
  Raise(2, "10");
  EXPECT_EQ(1, room->GetCurrentSeat());
  EXPECT_EQ(3, Pool(room));
  EXPECT_EQ(3, room->GetLivePlayerCount());
  EXPECT_EQ(0, At(2)->Count(proto_dezhou::NotifyFlowDZ));
}

}  // namespace
}  // namespace roomtest
