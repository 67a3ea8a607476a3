#pragma once
// Hands played into settlement: the verbs that put a seat's chips into the hand as the betting
// leaves them (its total, all-in, folded or live), deal a showdown from named cards, and read
// the money that left the table.

#include <map>
#include <string>
#include <vector>

#include "dezhou/Showdown.h"
#include "dezhou_fixture.h"
#include "harness/sql_capture.h"
#include "poker/CardFactory.h"
#include "poker/EvaluatorFactory.h"
#include "support/service_test.h"

namespace roomtest {

// The room's settlement state, opened to the tests.
class SettleRoom : public TestDeZhouRoom {
 public:
  using TestDeZhouRoom::TestDeZhouRoom;
  using DeZhouRoom::bb_score;
  using DeZhouRoom::betting_round_;
  using DeZhouRoom::chips_pool;
  using DeZhouRoom::cl;
  using DeZhouRoom::dealer_;
  using DeZhouRoom::gl;
  using DeZhouRoom::fold_seat;
  using DeZhouRoom::is_collect;
  using DeZhouRoom::log_game_detail_dz_;
  using DeZhouRoom::log_game_detail_text_dz_;
  using DeZhouRoom::show_remain_card;
  using DeZhouRoom::topWinBet;
  using DeZhouRoom::liveplayers_;
  using DeZhouRoom::m_iWinner;
  using DeZhouRoom::pots_;
  using DeZhouRoom::preflop_raise_count;
  using DeZhouRoom::round_mids;
  using GameRoom::creater_mid_;
  using GameRoom::gold_type_;
  using GameRoom::log_game_brief_;
  using GameRoom::one_game_loser_total_fee_;
  using DeZhouRoom::MaskTextHistory;
};

class SettleTest : public DeZhouRoomTest {
 public:
  // How a seat ends the betting.
  enum Ending { kLive, kAllin, kFold };

 protected:
  // The settlement's records run against the real schema: without MariaDB the tests skip (and
  // fail under CI), as every test that needs the services does.
  void SetUp() override {
    DeZhouRoomTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    if (!sql_.Connect(&error, "vantor_app_log")) VANTOR_SERVICE_UNAVAILABLE(error);
  }

  // A club-fund room (or a gold one) with fee rate `rate`, opened by kCreator.
  SettleRoom* Open(int rate = 5, bool gold = false, int players = 6) {
    proto::CProtoPlayType options = Options(players);
    options.mutable_m_comm()->set_m_cost_rate(rate);
    options.mutable_m_dezhou()->set_m_gold_type(gold ? 1 : 0);
    const int play_type = options.m_comm().m_gameid();
    settle_rooms_.push_back(
        std::make_unique<SettleRoom>(0, RoomConfig(play_type, 9), io_, timer_.get()));
    SettleRoom* room = settle_rooms_.back().get();
    room->Init(kick_, nullptr);
    room->SetID(kRoomId);
    room->GetPlayType() = options;
    room->SetClubID(kClub);
    room->SetCreaterPayer(static_cast<int>(kCreator), static_cast<int>(kCreator));
    room->CreateRoom(0, static_cast<int>(kCreator), false);
    ledger_.SetFund(static_cast<int>(kCreator), kClub, 0);
    seated_.clear();
    return room;
  }

  // A new player sits in `seat` with `stack` and is dealt into the hand.
  FakePlayer* Sit(SettleRoom* room, int seat, fund_type stack) {
    FakePlayer* player = Player(next_mid_++, stack);
    Seat(room, player, seat, stack);
    MaJiangSeatData* data = room->GetSeatData(seat);
    data->status_.set(SeatData::emStatus_Ready);
    room->GetPokerData(seat)->m_data_dz.start_factor = stack;
    room->game_state_ = RoomInterface::Playing;
    room->room_state_ = RoomInterface::emRoomState_Playing;
    room->liveplayers_ += 1;
    seated_.push_back(player);
    return player;
  }

  // The seat puts `total` into the hand and ends the betting as `ending`.
  void Bet(SettleRoom* room, int seat, fund_type total, Ending ending) {
    DataOfDeZhou& dz = room->GetPokerData(seat)->m_data_dz;
    room->GetSeatData(seat)->final_score_ -= total;
    dz.factor_list_.push_back(total);
    room->chips_pool += total;
    dz.last_op = ending == kAllin ? DeZhouRoom::Allin
                                  : ending == kFold ? DeZhouRoom::Fold : DeZhouRoom::Call;
    if (ending == kFold) {
      dz.m_iGiveUp = 1;
      room->liveplayers_ -= 1;
    }
  }

  // The seat shows `hole` on `board` at the showdown (ranked as the best-hand display ranks).
  static void Show(SettleRoom* room, int seat, const std::string& hole,
                   const std::string& board = "2c 7d 9h Js Kd") {
    HsBasePtr hand = HsFactory::Create(23);
    const Cards hole_cards = CardFactory::MakePokerCards(hole);
    const Cards board_cards = CardFactory::MakePokerCards(board);
    GameLogicFactory::GetLogic(23)->getStrength(&hole_cards, &board_cards, hand);
    hand->setId(seat);
    room->gl.push_back(hand);
    room->GetPokerData(seat)->m_card.m_iRank = hand->getRanking();
  }

  // The showdown of the hands shown.
  static void Showdown(SettleRoom* room) {
    room->cl = room->gl;
    room->m_iWinner = WinnerGroups(room->cl);
  }

  // Everything the players own: their accounts and their chips on the room's table, in the
  // hand or not.
  fund_type Holdings(SettleRoom* room) const {
    fund_type chips = ledger_.Total();
    for (int no = 1; no <= 9; ++no) {
      if (MaJiangSeatData* data = room->GetSeatData(no)) chips += data->final_score_;
    }
    return chips + room->chips_pool * (room->game_state_ == RoomInterface::Playing ? 1 : 0);
  }

  static fund_type Stack(SettleRoom* room, int seat) {
    return room->GetSeatData(seat)->final_score_;
  }

  // The last message of `cmd` the first seated player received.
  template <typename T>
  T Heard(int cmd) const {
    EXPECT_FALSE(seated_.empty());
    return seated_.empty() ? T() : seated_.front()->Last<T>(cmd);
  }

  SqlCapture sql_;
  std::vector<FakePlayer*> seated_;  // of the last room opened
  uid_type next_mid_ = 771101;  // ids of this folder's settlement tests alone
  std::vector<std::unique_ptr<SettleRoom>> settle_rooms_;
};

}  // namespace roomtest
