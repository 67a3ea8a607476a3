#pragma once
// The base of the tests that play hands: a room with players seated in chosen seats, a stacked
// deck, the creator's start, and the verbs of the table (raise, call, fold, time passing) with
// readers of what each player received.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dezhou_fixture.h"
#include "harness/stacked_deck.h"

namespace roomtest {

class HandTest : public DeZhouRoomTest {
 protected:
  // The player of seat `no` gets id 2000 + no.
  static uid_type MidOf(int no) { return 2000 + static_cast<uid_type>(no); }
  // The player Table seats at seat `no`, and the room's creator: MidOf(no) and kCreator unless a
  // fixture keeps accounts of its own.
  virtual uid_type SeatedMid(int no) { return MidOf(no); }
  virtual uid_type CreatorMid() { return kCreator; }

  // Opens a room with `options`, seats a player with `chips` in every seat of `stacks` (one
  // second apart, in the order given, so the first seat listed is the first dealer) and deals
  // from `deal` (card names in dealing order; the rest of the deck random).
  TestDeZhouRoom* Table(const proto::CProtoPlayType& options,
                        const std::vector<std::pair<int, fund_type>>& stacks,
                        const std::vector<std::string>& deal = {}) {
    deck_ = std::make_unique<StackedDeck>(deal, 7);
    TestDeZhouRoom* room = OpenRoom(options, CreatorMid());
    room->SetRandomSource(*deck_);
    creator_ = Player(CreatorMid());
    Enter(creator_, room);
    for (const auto& [no, chips] : stacks) {
      AdvanceMs(1000);
      FakePlayer* player = Player(SeatedMid(no));
      Seat(room, player, no, chips);
      seated_[no] = player;
    }
    return room;
  }

  // The creator starts the room; with two or more seats able to pay, the first hand starts.
  void Start() { Send(creator_, proto::ReqStartNewGame, proto::CProtoReqStartNewGame()); }

  // Table then Start, and the wait before the first turn.
  TestDeZhouRoom* Dealt(const proto::CProtoPlayType& options,
                        const std::vector<std::pair<int, fund_type>>& stacks,
                        const std::vector<std::string>& deal = {}) {
    TestDeZhouRoom* room = Table(options, stacks, deal);
    Start();
    WaitForTheFirstTurn(room);
    return room;
  }
  // Lets the clock run, a second at a time, until the hand's first turn is offered, so that the
  // turn's clock starts exactly now.
  void WaitForTheFirstTurn(TestDeZhouRoom* room) {
    const int first = room->GetNextLivePlayer(room->bb_);
    for (int second = 0; second < 5 && At(first)->Count(proto_dezhou::RspUserOperationDZ) == 0;
         ++second) {
      AdvanceMs(1000);
    }
  }

  FakePlayer* At(int no) { return seated_.at(no); }
  // The seat whose turn it is.
  static int Turn(TestDeZhouRoom* room) { return room->activeplayer_; }

  // Lets the clock run until the hand is settled.
  void UntilSettled(TestDeZhouRoom* room) {
    for (int step = 0; step < 20 && room->game_state_ == RoomInterface::Playing; ++step) {
      AdvanceMs(500);
    }
    ASSERT_NE(RoomInterface::Playing, room->game_state_) << "the hand is over";
  }

  // Lets the clock run, every insurance offer refused, until the hand is settled; `answered`
  // holds, by seat, how many offers the test answered itself already.
  void UntilSettledRefusingInsurance(TestDeZhouRoom* room, std::map<int, int> answered = {}) {
    std::map<int, int> offers = std::move(answered);
    for (int step = 0; step < 60 && (room->game_state_ == RoomInterface::Playing ||
                                     room->game_state_ == RoomInterface::Freezing);
         ++step) {
      for (const auto& [no, player] : seated_) {
        const int received = player->Count(proto_dezhou::NotifyInsuranceInfo);
        if (received == offers[no]) continue;
        offers[no] = received;
        Refuse(no);
      }
      AdvanceMs(500);
    }
    ASSERT_NE(RoomInterface::Playing, room->game_state_) << "the hand is over";
  }

  // Three seats of 200 dealt: all three put 10 in before the flop, and on the flop the first to
  // act bets 20 and the next folds, his 10 in the pot and 190 in front of him. Answers his seat.
  int FoldOnTheFlopWithTenInThePot(TestDeZhouRoom* room) {
    Raise(Turn(room), "10");  // the first to act has posted nothing
    Call(Turn(room));
    Call(Turn(room));
    BoardDelay();
    Raise(Turn(room), "20");
    const int folder = Turn(room);
    Fold(folder);
    EXPECT_EQ(fund_type(10), room->GetSeatHandStake(room->GetSeat(folder)));
    EXPECT_EQ(fund_type(190), room->GetSeatData(folder)->final_score_);
    return folder;
  }

  void Raise(int no, const std::string& amount) {
    proto_dezhou::CProtoReqDoubleDZ req;
    req.set_m_ifactor(amount);
    Send(At(no), proto_dezhou::ReqDoubleDZ, req);
  }
  void Call(int no) { Send(At(no), proto_dezhou::ReqFlowDZ, proto_dezhou::CProtoReqFlowDZ()); }
  void Fold(int no) {
    Send(At(no), proto_dezhou::ReqGiveUpDZ, proto_dezhou::CProtoReqGiveUpDZ());
  }
  // The leader of seat `no` buys `amount` of insurance on pot `pot` (counted from 0), within a
  // request's total of `total` (none when negative); or refuses every offer.
  void Buy(int no, int pot, int amount, int total) {
    proto_dezhou::CProtoReqBuyInsurance req;
    req.set_type(1);
    auto* item = req.add_item();
    item->set_pot_index(pot);
    item->set_buy_amount(amount);
    if (total >= 0) req.set_total_amount(total);
    Send(At(no), proto_dezhou::ReqBuyInsurance, req);
  }
  void Refuse(int no) {
    proto_dezhou::CProtoReqBuyInsurance req;
    req.set_type(0);
    Send(At(no), proto_dezhou::ReqBuyInsurance, req);
  }
  // Waits out the delay of the board cards dealt since the last turn, so the next offer is out.
  void BoardDelay() { AdvanceMs(4000); }

  // What a seat's player received of `cmd`, parsed.
  template <typename T>
  std::vector<T> Got(int no, int cmd) {
    return At(no)->Received<T>(cmd);
  }
  // The stack of a seat and the chips in the middle, as plain numbers (always on the tenths).
  static double Stack(TestDeZhouRoom* room, int no) {
    return room->GetSeatData(no)->final_score_.GetValue();
  }
  static double Pool(TestDeZhouRoom* room) { return room->chips_pool.GetValue(); }

  FakePlayer* creator_ = nullptr;
  std::map<int, FakePlayer*> seated_;
  std::unique_ptr<StackedDeck> deck_;
};

}  // namespace roomtest
