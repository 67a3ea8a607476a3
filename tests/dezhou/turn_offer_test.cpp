// A seat acts only in a turn the room has offered it: nothing before the hand's first turn,
// nothing while the board's new cards are shown, and every seat is offered, and acts, once per
// street.

#include <string>
#include <vector>

#include "hand_fixture.h"

namespace roomtest {
namespace {

using R = DeZhouRoom::BettingRound;

class TurnOfferTest : public HandTest {
 protected:
  // What the table saw, in order: a turn offered to a seat, or a seat's action, with its street.
  struct Event {
    char kind;  // 'o' offered, 'a' acted
    R street;
    int seat;
  };

  // Four seats with 100 each: seat 1 deals, 2 and 3 post the blinds, 4 acts first.
  TestDeZhouRoom* FourSeats() {
    TestDeZhouRoom* room = Table(Options(6), {{1, 100}, {2, 100}, {3, 100}, {4, 100}});
    Watch(room);
    return room;
  }

  // Starts the hand and plays its first round: everybody calls the big blind, who checks his
  // option, and the flop is dealt.
  void LimpToTheFlop() {
    Start();
    AdvanceMs(3000);
    for (int no : {4, 1, 2, 3}) Call(no);
  }

  // The creator sits at the table as an onlooker: every offer and action is broadcast to him.
  void Watch(TestDeZhouRoom* room) {
    creator_->AcceptPartial(proto_dezhou::NotifyCurrentSeatDZ);
    creator_->on_receive = [this, room](int cmd) {
      const R street = room->betting_round_;
      if (cmd == proto_dezhou::NotifyCurrentSeatDZ) {
        events_.push_back({'o', street, SeatOf<proto_dezhou::CProtoNotifyCurrentSeatDZ>(cmd)});
      } else if (cmd == proto_dezhou::NotifyFlowDZ) {
        events_.push_back({'a', street, SeatOf<proto_dezhou::CProtoNotifyFlowDZ>(cmd)});
      } else if (cmd == proto_dezhou::NotifyDoubleDZ) {
        events_.push_back({'a', street, SeatOf<proto_dezhou::CProtoNotifyDoubleDZ>(cmd)});
      } else if (cmd == proto_dezhou::NotifyGiveUpDZ) {
        events_.push_back({'a', street, SeatOf<proto_dezhou::CProtoNotifyGiveUpDZ>(cmd)});
      }
    };
  }
  // The seat named by the last `cmd` the onlooker received.
  template <typename T>
  int SeatOf(int cmd) {
    return creator_->Last<T>(cmd).m_iseatno();
  }

  // The events of one street, each as "o2" (offered to seat 2) or "a2" (seat 2 acted).
  std::vector<std::string> Street(R street) const {
    std::vector<std::string> out;
    for (const Event& e : events_) {
      if (e.street == street) out.push_back(std::string(1, e.kind) + std::to_string(e.seat));
    }
    return out;
  }

  // Every request a seat can make that moves chips or the turn.
  enum class Act { kRaise, kCall, kFold };
  void Do(int no, Act act) {
    if (act == Act::kRaise) Raise(no, "10");
    if (act == Act::kCall) Call(no);
    if (act == Act::kFold) Fold(no);
  }
  static const char* Name(Act act) {
    return act == Act::kRaise ? "raise" : act == Act::kCall ? "call" : "fold";
  }

  // The hand is as `pool`, `live` and `current` say, and nobody was told of an action.
  void ExpectUnchanged(TestDeZhouRoom* room, double pool, int live, int current) {
    EXPECT_EQ(pool, Pool(room));
    EXPECT_EQ(live, room->GetLivePlayerCount());
    EXPECT_EQ(current, room->GetCurrentSeat());
    for (const Event& e : events_) EXPECT_NE('a', e.kind) << "seat " << e.seat << " acted";
  }

  std::vector<Event> events_;
};

constexpr R P = DeZhouRoom::Preflop;
constexpr R F = DeZhouRoom::Flop;
constexpr R T = DeZhouRoom::Turn;
constexpr R V = DeZhouRoom::River;

TEST_F(TurnOfferTest, TheBigBlindCannotActDuringTheWaitBeforeTheFirstTurn) {
  for (Act act : {Act::kRaise, Act::kCall, Act::kFold}) {
    SCOPED_TRACE(Name(act));
    seated_.clear();
    events_.clear();
    TestDeZhouRoom* room = FourSeats();
    Start();
    ASSERT_EQ(3, room->bb_);
    AdvanceMs(1000);  // within the three seconds before the first turn
    Do(3, act);
    ExpectUnchanged(room, 3, 4, 3);
    EXPECT_EQ(98, Stack(room, 3));
    EXPECT_EQ(0, room->GetPokerData(3)->m_data_dz.m_iGiveUp);

    // The first turn still goes to the seat after the big blind, and only to him.
    AdvanceMs(2000);
    EXPECT_EQ(4, room->GetCurrentSeat());
    EXPECT_EQ(std::vector<std::string>{"o4"}, Street(P));
    EXPECT_EQ(0, At(3)->Count(proto_dezhou::RspUserOperationDZ));
    room->ClearRoom(false, false);
  }
}

TEST_F(TurnOfferTest, NoTimeIsSoldBeforeTheTurnIsOffered) {
  TestDeZhouRoom* room = FourSeats();
  ledger_.SetGold(static_cast<int>(MidOf(3)), 1000);
  At(3)->set_delay_count(1);
  Start();
  Send(At(3), proto_dezhou::ReqAddDelayTime, proto_dezhou::CProtoReqAddDelayTime());
  EXPECT_EQ(0, At(3)->Count(proto_dezhou::RspAddDelayTime));
  EXPECT_EQ(1000, ledger_.Gold(static_cast<int>(MidOf(3))));
  // The wait ends with seat 4's turn, and his clock is the room's own.
  AdvanceMs(3000);
  ASSERT_EQ(4, room->GetCurrentSeat());
  AdvanceMs(15000);
  EXPECT_EQ(2, room->GetPokerData(4)->m_data_dz.m_iGiveUp) << "his turn timed out";
  EXPECT_EQ(0, room->GetPokerData(3)->m_data_dz.m_iGiveUp);
  EXPECT_EQ(1, room->GetCurrentSeat());
}

// As it was seen at a table: with four seats, the flop's first seat checks while the flop is
// still being shown and the next seat folds once it is shown. The early check is not taken, the
// next seat's fold is out of turn, and the flop goes round every seat once.
TEST_F(TurnOfferTest, AnActionWhileTheFlopIsShownIsNotTakenAndTheFlopGoesRoundEverySeat) {
  TestDeZhouRoom* room = FourSeats();
  LimpToTheFlop();
  ASSERT_EQ(F, room->GetBettingRound());
  const int first = room->GetCurrentSeat();
  const int second = room->GetNextLivePlayer(first);
  Call(first);  // at once, before the flop's turn is offered
  EXPECT_EQ(8, Pool(room));
  EXPECT_EQ(first, room->GetCurrentSeat());
  EXPECT_TRUE(Street(F).empty()) << "nobody offered a flop turn, nobody acted on the flop";
  BoardDelay();
  Fold(second);
  EXPECT_EQ(F, room->GetBettingRound());
  EXPECT_EQ(4, room->GetLivePlayerCount());
  EXPECT_EQ(first, room->GetCurrentSeat());

  // The flop goes round as it should, every seat offered once and acting once.
  Call(first);
  Fold(second);
  const int third = room->GetNextLivePlayer(second);
  const int fourth = room->GetNextLivePlayer(third);
  EXPECT_EQ(F, room->GetBettingRound());
  Call(third);
  EXPECT_EQ(F, room->GetBettingRound());
  Call(fourth);
  EXPECT_EQ(T, room->GetBettingRound());
  const std::string a = std::to_string(first), b = std::to_string(second),
                    c = std::to_string(third), d = std::to_string(fourth);
  EXPECT_EQ((std::vector<std::string>{"o" + a, "a" + a, "o" + b, "a" + b, "o" + c, "a" + c, "o" + d,
                                      "a" + d}),
            Street(F));
  // The turn's first offer comes once its card is shown, and only once.
  BoardDelay();
  AdvanceMs(10000);
  EXPECT_EQ(std::vector<std::string>{"o" + a}, Street(T));
}

// A whole hand of four seats in which every seat tries to act whenever it is not its turn: before
// the first turn and while each street's cards are shown. Every street is offered to every seat
// still in, once, and each acts once, whether by hand, by a pre-selected action or by its clock.
TEST_F(TurnOfferTest, EverySeatIsOfferedEveryStreetOnceAndActsOnce) {
  TestDeZhouRoom* room = FourSeats();
  auto everybody_tries = [&](Act act) {
    for (int no = 1; no <= 4; ++no) Do(no, act);
  };
  Start();
  everybody_tries(Act::kCall);
  proto_dezhou::CProtoReqPreOprationDZ call_any;
  call_any.set_m_ipreoptype(4);
  Send(At(2), proto_dezhou::ReqPreOprationDZ, call_any);
  AdvanceMs(3000);

  Raise(4, "6");
  Call(1);
  AdvanceMs(1000);  // the small blind's call any plays a second into his turn
  Call(3);
  ASSERT_EQ(F, room->GetBettingRound());
  EXPECT_EQ((std::vector<std::string>{"o4", "a4", "o1", "a1", "a2", "o3", "a3"}), Street(P));

  everybody_tries(Act::kCall);
  BoardDelay();
  Call(2);
  Fold(3);
  Call(4);
  AdvanceMs(15000);  // seat 1's clock checks for him
  ASSERT_EQ(T, room->GetBettingRound());
  EXPECT_EQ((std::vector<std::string>{"o2", "a2", "o3", "a3", "o4", "a4", "o1", "a1"}), Street(F));

  everybody_tries(Act::kFold);
  BoardDelay();
  Raise(2, "10");
  Call(4);
  Call(1);
  ASSERT_EQ(V, room->GetBettingRound());
  EXPECT_EQ((std::vector<std::string>{"o2", "a2", "o4", "a4", "o1", "a1"}), Street(T));

  everybody_tries(Act::kRaise);
  BoardDelay();
  Call(2);
  Call(4);
  Call(1);
  EXPECT_EQ(DeZhouRoom::End, room->GetBettingRound());
  EXPECT_EQ((std::vector<std::string>{"o2", "a2", "o4", "a4", "o1", "a1"}), Street(V));
  EXPECT_EQ(6 + 6 + 6 + 6 + 10 * 3, Pool(room));
}

// A turn that the creator pauses and resumes is the same turn: the seat is told again with what
// is left of its time, but it is not counted as a second offer, and its fold on the flop does
// not close the street before the seats after it have acted.
TEST_F(TurnOfferTest, AResumedTurnIsNotASecondOffer) {
  TestDeZhouRoom* room = FourSeats();
  LimpToTheFlop();
  BoardDelay();
  Call(2);
  ASSERT_EQ(3, room->GetCurrentSeat());
  const int offers = room->GetPokerData(3)->m_data_dz.op_count;
  AdvanceMs(5000);
  Send(creator_, proto_dezhou::ReqPauseGame, proto_dezhou::CProtoReqPauseGame());
  AdvanceMs(60000);
  Send(creator_, proto_dezhou::ReqContinueGame, proto_dezhou::CProtoReqContinueGame());
  EXPECT_EQ(10,
            At(3)
                ->Last<proto_dezhou::CProtoNotifyCurrentSeatDZ>(proto_dezhou::NotifyCurrentSeatDZ)
                .m_ioptime());
  EXPECT_EQ(offers, room->GetPokerData(3)->m_data_dz.op_count);
  Fold(3);
  EXPECT_EQ(F, room->GetBettingRound());
  EXPECT_EQ(4, room->GetCurrentSeat());
  Call(4);
  Call(1);
  EXPECT_EQ(T, room->GetBettingRound());
}

// A pause while the flop is shown holds the first turn, which has not begun: once resumed it is
// offered with all of its time, and nobody could act in between.
TEST_F(TurnOfferTest, APauseWhileTheFlopIsShownHoldsAFullTurn) {
  TestDeZhouRoom* room = FourSeats();
  LimpToTheFlop();
  ASSERT_EQ(F, room->GetBettingRound());
  AdvanceMs(2000);
  Send(creator_, proto_dezhou::ReqPauseGame, proto_dezhou::CProtoReqPauseGame());
  AdvanceMs(30000);
  Send(creator_, proto_dezhou::ReqContinueGame, proto_dezhou::CProtoReqContinueGame());
  EXPECT_EQ(15,
            At(2)
                ->Last<proto_dezhou::CProtoNotifyCurrentSeatDZ>(proto_dezhou::NotifyCurrentSeatDZ)
                .m_ioptime());
  EXPECT_EQ(std::vector<std::string>{"o2"}, Street(F));
  AdvanceMs(15000 - 1);
  EXPECT_EQ(2, room->GetCurrentSeat());
  AdvanceMs(1);
  EXPECT_EQ(3, room->GetCurrentSeat()) << "seat 2's clock checked for him";
  EXPECT_EQ(F, room->GetBettingRound());
}

// Two leaders are offered insurance together once the hands have been shown. An answer sent
// before the offers go out is not taken: it would close the offers before the other leader has
// seen his, and the hand would wait for his answer for ever.
TEST_F(TurnOfferTest, InsuranceIsAnsweredOnlyOnceOffered) {
  proto::CProtoPlayType options = Options(6);
  options.mutable_m_dezhou()->set_m_insurance(true);
  // Seat 1 (As Ac, 50) and seat 2 (Ks Kc, 100) are all in, seat 3 (7h 8h) calls: seat 1 leads
  // the main pot, seat 2 the side pot, and seat 3 draws to hearts on 2h 9h Qd.
  TestDeZhouRoom* room = Table(options, {{1, 50}, {2, 100}, {3, 200}},
                               {"As", "Ac", "Ks", "Kc", "7h", "8h", "2h", "9h", "Qd", "3c", "4d"});
  Watch(room);
  ledger_.SetFund(static_cast<int>(kCreator), kClub, 1000);
  Start();
  AdvanceMs(3000);
  Raise(1, "50");
  Raise(2, "99");
  Call(3);
  ASSERT_EQ(F, room->GetBettingRound());
  ASSERT_EQ(GameRoom::emInsuranceRound_Wait, room->insurance_round_);

  proto_dezhou::CProtoReqBuyInsurance refuse;
  refuse.set_type(0);
  Send(At(2), proto_dezhou::ReqBuyInsurance, refuse);
  EXPECT_EQ(0, At(2)->Count(proto_dezhou::RspBuyInsurance));
  AdvanceMs(3500);
  ASSERT_EQ(GameRoom::emInsuranceRound_Buying, room->insurance_round_);
  EXPECT_EQ(1, At(1)->Count(proto_dezhou::NotifyInsuranceInfo));
  EXPECT_EQ(1, At(2)->Count(proto_dezhou::NotifyInsuranceInfo));

  // Both answer the offers they were shown, and the turn card comes.
  Send(At(2), proto_dezhou::ReqBuyInsurance, refuse);
  EXPECT_EQ(F, room->GetBettingRound());
  Send(At(1), proto_dezhou::ReqBuyInsurance, refuse);
  EXPECT_EQ(T, room->GetBettingRound());
  EXPECT_EQ(1, At(1)->Count(proto_dezhou::RspBuyInsurance));
  EXPECT_EQ(1, At(2)->Count(proto_dezhou::RspBuyInsurance));
}

}  // namespace
}  // namespace roomtest
