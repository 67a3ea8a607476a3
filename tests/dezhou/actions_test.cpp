// Player actions: the amounts a raise accepts, all-ins, calls for less, and a fold that leaves
// one seat with the remaining board offered at its street's price.

#include "hand_fixture.h"

namespace roomtest {
namespace {

// Plays single actions in a test room on hands dealt with chosen stacks, then checks the notices
// the seats received against the state the room holds. Every test deals first and acts in turn
// order, which is seat 1, 2, 3 before the flop and seat 2 first after it. Tests that loop over
// cases deal a new hand for each, so they empty the fixture's seat list before dealing and clear
// the room at the end.
class ActionsTest : public HandTest {};

// Seat 1 acts first before the flop with 2 to call and 100 in front of him.
TEST_F(ActionsTest, ARaiseMustBeMoreThanTheAmountToCallAndAtMostTheStack) {
  // The lower limit is exclusive and the upper one inclusive: with 2 to call, 2 is refused and 2.1
  // accepted, while 100 is the whole stack and goes all-in. Gold type 1 takes 3 but not 2.5. Text
  // such as nan, 12abc or an empty string is refused whole, not read in part.
  struct Case {
    const char* amount;
    int gold_type;
    bool accepted;
    bool allin;
  } cases[] = {
      {"2", 0, false, false},     {"2.1", 0, true, false},  {"3", 1, true, false},
      {"2.5", 1, false, false},   {"100", 0, true, true},   {"100.1", 0, false, false},
      {"nan", 0, false, false},   {"inf", 0, false, false}, {"-5", 0, false, false},
      {"", 0, false, false},      {"1e9", 0, false, false}, {"12abc", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("raise '") + c.amount + "' gold type " +
                 std::to_string(c.gold_type));
    seated_.clear();
    // The refusal branch expects exactly one error, so those of earlier cases must be gone.
    core_.errors.clear();
    proto::CProtoPlayType options = Options(6);
    options.mutable_m_dezhou()->set_m_gold_type(c.gold_type);
    TestDeZhouRoom* room = Dealt(options, {{1, 100}, {2, 100}, {3, 100}});
    Raise(1, c.amount);
    if (c.accepted) {
      EXPECT_TRUE(core_.errors.empty());
      const auto notice =
          At(2)->Last<proto_dezhou::CProtoNotifyDoubleDZ>(proto_dezhou::NotifyDoubleDZ);
      EXPECT_EQ(c.allin, notice.m_allin());
      EXPECT_EQ(2, room->GetCurrentSeat());
    } else {
      ASSERT_EQ(1u, core_.errors.size());
      EXPECT_EQ(proto::ERROR_DOUBLE_FAIL, core_.errors[0].code);
      EXPECT_EQ(static_cast<int>(MidOf(1)), core_.errors[0].uid);
      // Seat 1 posts no blind in this deal, so an untouched stack is still the full 100, and a
      // refused raise leaves the turn with him.
      EXPECT_EQ(100, Stack(room, 1));
      EXPECT_EQ(1, room->GetCurrentSeat());
    }
    room->ClearRoom(false, false);
  }
}

TEST_F(ActionsTest, AllOfAShortStackIsAnAllinEvenBelowTheAmountToCall) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 30}});
  Raise(1, "50");
  Fold(2);
  // Seat 3 has 28 behind its big blind and 48 to call.
  Raise(3, "28");
  // Sent as a raise, 28 would fall short of the 48 to call, but it passes because it is the seat's
  // whole stack.
  const auto notice = At(1)->Last<proto_dezhou::CProtoNotifyDoubleDZ>(proto_dezhou::NotifyDoubleDZ);
  EXPECT_TRUE(notice.m_allin());
  EXPECT_EQ("0.0", notice.m_cur_factor());
  EXPECT_EQ(DeZhouRoom::Allin, room->GetPokerData(3)->m_data_dz.last_op);
  // Seat 2 has folded and seat 3 has nothing left, so seat 1 has nobody to bet against and the
  // betting ends.
  EXPECT_EQ(DeZhouRoom::End, room->GetBettingRound());
}

TEST_F(ActionsTest, ACallForLessThanTheAmountToCallPutsTheSeatAllin) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 30}});
  Raise(1, "50");
  Fold(2);
  Call(3);
  // A short call is announced as a call, not as a raise: 28 goes in now, and 30 is that plus the
  // big blind of 2.
  const auto notice = At(1)->Last<proto_dezhou::CProtoNotifyFlowDZ>(proto_dezhou::NotifyFlowDZ);
  EXPECT_EQ("28.0", notice.m_ifactor());
  EXPECT_EQ("30.0", notice.m_bet());
  EXPECT_TRUE(notice.m_allin());
  EXPECT_EQ(0, Stack(room, 3));
}

TEST_F(ActionsTest, AFoldThatLeavesOneSeatOffersTheRemainingBoardAtItsStreetsPrice) {
  struct Case {
    const char* name;
    int streets;  // streets checked through before the folds
    const char* cost;
  } cases[] = {{"before the flop", 0, "400.0"}, {"on the flop", 1, "200.0"},
               {"on the turn", 2, "100.0"}, {"on the river", 3, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seated_.clear();
    TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
    if (c.streets > 0) {
      Call(1);
      Call(2);
      Call(3);
      BoardDelay();
      // The calls above reach the flop and each pass here checks one more street through, so
      // streets = 3 makes two passes and stops on the river.
      for (int street = 1; street < c.streets; ++street) {
        Call(2);
        Call(3);
        Call(1);
        BoardDelay();
      }
    }
    // All three seats are looked up before anybody folds, because a folded seat is no longer live.
    // Before the flop this gives 1, 2 and winner 3; on later streets 2, 3 and winner 1.
    const int first = room->GetCurrentSeat();
    const int second = room->GetNextLivePlayer(first);
    const int winner = room->GetNextLivePlayer(second);
    Fold(first);
    Fold(second);
    EXPECT_EQ(1, room->GetLivePlayerCount());
    for (int no = 1; no <= 3; ++no) {
      const auto offers = Got<proto_dezhou::CProtoNotifyCanShowRemainCard>(
          no, proto_dezhou::NotifyCanShowRemainCard);
      // On the river all five board cards are already open, so there is nothing left to offer. On
      // earlier streets the folded seats get the offer as well as the winner.
      if (c.cost == nullptr) {
        EXPECT_TRUE(offers.empty()) << no;
        continue;
      }
      ASSERT_EQ(1u, offers.size()) << no;
      EXPECT_EQ(no, offers[0].seatno());
      EXPECT_EQ(c.cost, offers[0].cost());
    }
    EXPECT_EQ(1, At(winner)->Count(proto_dezhou::NotifyShowHandCard));
    EXPECT_EQ(0, At(first)->Count(proto_dezhou::NotifyShowHandCard));
    room->ClearRoom(false, false);
  }
}

TEST_F(ActionsTest, AFoldKeepsTheFoldedPlayersRecordAndFigures) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  Raise(1, "10");
  Fold(2);
  const auto notice = At(3)->Last<proto_dezhou::CProtoNotifyGiveUpDZ>(proto_dezhou::NotifyGiveUpDZ);
  EXPECT_EQ(2, notice.m_iseatno());
  EXPECT_EQ(1, notice.m_iactive());
  EXPECT_EQ(2, room->GetLivePlayerCount());
  const DataOfDeZhou& dz = room->GetPokerData(2)->m_data_dz;
  EXPECT_EQ(1, dz.m_iGiveUp);
  EXPECT_EQ(DeZhouRoom::Fold, dz.last_op);
  // He had put in his small blind; the player's win score counts the loss.
  EXPECT_EQ(-1, At(2)->get_win_score().GetValue());
  // The stack of 100 less the small blind of 1.
  EXPECT_EQ(99, At(2)->get_final_score().GetValue());
}

}  // namespace
}  // namespace roomtest
