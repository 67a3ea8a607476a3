// Starting a hand: readiness, the start conditions, hand preparation of every seat, the dealer
// button and the position marks, the blind seats, the ante and the blinds, and the notices of
// the start. Also the seat-order walks every later step of the hand uses.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "dezhou/HoldemBets.h"
#include "src/money/AccountStore.h"
#include "src/PlayLogRecords.h"
#include "src/Player.h"
#include "src/RefusalLine.h"
#include "src/ServerCore.h"

using Step = proto_dezhou::CProtoStepsInfoDZ;

namespace {

// strtod stops at the first character that does not belong to a number, so text that does not
// begin with one yields 0 and the option counts as zero.
decimal_double AmountOption(const std::string& text) {
  return decimal_double(std::strtod(text.c_str(), nullptr));
}

}  // namespace

// ---- seat order ----

int DeZhouRoom::GetNextPlayer(int seat) { return Seats().Next(seat); }
int DeZhouRoom::GetNextValidSeat(int seat) { return Seats().NextValid(seat); }
int DeZhouRoom::GetNextLivePlayer(int seat) { return Seats().NextLive(seat); }
int DeZhouRoom::GetNextRealPlayer(int seat) {
  return Seats().NextReal(seat, roombasecfg_.maxplayer);
}

// ---- readiness and the start ----

void DeZhouRoom::LogReadyUnchanged(PlayerInterface* player, int requested) {
  REFUSAL_LOG_AS(player, "OnReady")
      << "ready already set to,mid:" << player->GetUID() << ",stat:" << (requested != 0);
}

// Does nothing while the room is Readying or Freezing. The seats marked is_auto_leave are gathered
// into a list first and kicked after the walk, so no kick happens while table_ is being iterated;
// only then does DismissOrStartHand decide what comes next.
void DeZhouRoom::CheckCanStartGame() {
  if (game_state_ == Readying || game_state_ == Freezing) return;
  std::vector<PlayerInterface*> leaving;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (NewIsValidSeat(*it) && it->poker_data_->m_data_dz.is_auto_leave) {
      leaving.push_back(it->data_->player_);
    }
  }
  // The callback may release the player: nothing of his is touched afterwards.
  for (PlayerInterface* player : leaving) kickcallback_(player, true);
  DismissOrStartHand();
}

bool DeZhouRoom::CanStartHand() { return GetActivityplayers() > 1; }

// The single test of who may be dealt in: GetActivityplayers counts with it and NewGameReady sets
// the Ready bit from it. A seat that is sitting down or on emStatus_TuoGuan qualifies without
// Ready, while an applying seat must already have the bit.
bool DeZhouRoom::CanPlayHand(Seat* seat) {
  if (!IsValidSeat(seat) || PayingOut(seat)) return false;
  const MaJiangSeatData& data = *seat->data_;
  // The least stack covers a big blind, which is twice the small one, plus the ante. With a small
  // blind of 1 and an ante of 0.5 it is 2.5, so final_score_ 2 with add_score_ 0.5 still passes.
  const decimal_double least = SmallBlind() * 2 + Ante();
  if (data.final_score_ + data.add_score_ < least) return false;
  return data.seat_state_ == SeatData::emStatus_SitDown ||
         data.seat_state_ == SeatData::emStatus_TuoGuan ||
         (data.seat_state_ == SeatData::emStatus_Applying &&
          data.status_.test(SeatData::emStatus_Ready));
}

int DeZhouRoom::GetActivityplayers() {
  int count = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) count += CanPlayHand(*it) ? 1 : 0;
  return count;
}

decimal_double DeZhouRoom::SmallBlind() { return AmountOption(room_options_->m_small_blind()); }

decimal_double DeZhouRoom::Ante() { return AmountOption(GetCommPlayType()->m_basescore()); }

// The order matters: NewGameReady fixes who is dealt in before the dealer is picked, the dealer is
// final before the marks and blind seats are worked out from it, and the posts come before the
// hole cards. The hand then goes on from the DZ_START_DELAY timer, not from here.
void DeZhouRoom::StartNewGame() {
  CancelTimer(RoomTimerContext::DISMISS_TIMEOUT_TIMER, nullptr);
  GameClean();
  insurance_debts_.clear();  // a hand cut off before its settlement leaves its debts behind
  OnLoadScoreBoard();
  NewGameReady();
  game_state_ = Playing;
  if (gold_type_ == emGt_Fund) RaiseEvent(RoomListener::GAME_START, nullptr);
  CountGame();
  game_start_time_ = Now();
  // Saved before the next line overwrites dealer_. A value below 1 means there is no button yet,
  // so the first dealer is chosen; otherwise the button moves to the next live seat.
  last_dealer_id_ = dealer_;
  dealer_ = dealer_ < 1 ? GetZhuangByDZ() : GetNextLivePlayer(dealer_);
  // Must follow the button's move, since a recorded hand may replace dealer_, and precede the
  // marks and blinds, which read it.
  ChooseScriptedDeal();
  HoldemSeats seats = Seats();
  liveplayers_ = seats.InHandCount();
  SetSeatIdentification(dealer_);
  betting_round_ = Begin;
  if (!HasRealPlayer()) NewTimer(kCheckOverMs, RoomTimerContext::CHECK_OVER_TIMER, nullptr);
  // Heads-up, the dealer posts the small blind; the seats dealt in decide, not the seats
  // merely occupied.
  sb_ = liveplayers_ == 2 ? dealer_ : seats.NextLive(dealer_);
  // Two players in seats 3 and 6 with dealer 3 give sb_ 3 and bb_ 6. Three players in seats 2, 5
  // and 7 with dealer 2 give sb_ 5 and bb_ 7.
  bb_ = seats.NextLive(sb_);
  activeplayer_ = bb_;
  // The ante is taken before the blinds, so a short stack pays it first and posts the blind from
  // what is left. NotifyStartGame then zeroes round_bet, which keeps the ante out of the first
  // round's bets.
  OnBaseChip();
  SendChipPool(true);
  NotifyStartGame();
  SendRoundCount(nullptr);
  OnDealHole();
  room_state_ = emRoomState_Playing;
  ServerCore::Get().NotifyRoomPlayerCount(this);
  NewTimer(holdem::StartDelayMs(liveplayers_), RoomTimerContext::DZ_START_DELAY, nullptr);
}

void DeZhouRoom::ChooseScriptedDeal() {
  // The tests run left to right and stop at the first failure, so GetRandomRobotGameCfg is called
  // only for a full table in a robot game; a result of 0 means a recorded hand was chosen.
  const bool scripted = IsOffiRobotGame() &&
                        GetJoinGamePlayers() == static_cast<int>(roombasecfg_.maxplayer) &&
                        GetRandomRobotGameCfg() == 0;
  if (!scripted) {
    // A recorded hand is dealt only in the hand it was chosen for.
    offi_robot_game_cfg_.Clear();
    return;
  }
  if (NewIsValidSeat(GetSeat(offi_robot_game_cfg_.dealer))) dealer_ = offi_robot_game_cfg_.dealer;
}

// Rebuilds each seat's state for the hand, then stores the fund records in a second walk over the
// seats dealt in. CanPlayHand is asked here before any post is taken, so it judges the full stack.
void DeZhouRoom::NewGameReady() {
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    Seat* seat = *it;
    if (!IsValidSeat(seat)) continue;
    MaJiangSeatData& data = *seat->data_;
    DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
    PlayerInterface* player = data.player_;
    // The bit as the last hand left it, read before it is rewritten below. Both the carry cost
    // branch and the newcomer test depend on the old value.
    const bool was_ready = data.status_.test(SeatData::emStatus_Ready);
    if (!was_ready && data.seat_state_ == SeatData::emStatus_SitDown && player->get_carry_cost() &&
        !dz.load_score) {
      const PlayerInterface::PlayerStatInfo* apply = player->getStatInfo(player->get_apply_time());
      if (apply != nullptr && (apply->state == 1 || apply->state == 5)) {
        total_gold += apply->gold;
        dz.bubi += apply->gold;
        player->get_player_record_one().bubi += apply->gold;
      }
    }
    const PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());
    // A carry record for this room takes precedence; the sum kept in dz.bubi is used only when
    // there is none.
    player->set_bubi(carry != nullptr ? carry->carry_bet + carry->replenishment : dz.bubi);
    // The stack before ante and blinds, kept here and in start_score as the hand's starting point;
    // Post lowers final_score_ afterwards.
    dz.start_factor = data.final_score_;
    player->get_player_record_one().start_score = data.final_score_;
    dz.bet = 0;
    // A seat that was not ready before counts as new and will owe a big blind in NotifyStartGame.
    // While game_count_ is still 0 nobody is marked, so the opening hand charges no entry posts.
    if (!was_ready && game_count_ > 0) dz.is_new = true;
    // Only a seat that can pay its posts is dealt in: an applicant without chips waits.
    const bool out_of_play = data.seat_state_ == SeatData::emStatus_LeaveDesk ||
                             data.seat_state_ == SeatData::emStatus_Guanzhan;
    data.status_.set(SeatData::emStatus_Ready, !out_of_play && CanPlayHand(seat));
    // Within a hand extensions start again from the first paid price.
    player->set_delay_count(player->get_delay_count() > 0 ? 1 : 0);
    if (!data.status_.test(SeatData::emStatus_Ready)) continue;
    // InsuranceRound looks the creator up in round_mids and makes no offers in a hand he was dealt
    // into.
    round_mids.insert(static_cast<int>(player->GetUID()));
    mids_.insert(static_cast<int>(player->GetUID()));
  }
  // The table amounts' fund records, written together in one round trip.
  std::vector<AccountStore::TableFund> funds;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (NewIsValidSeat(*it)) funds.push_back(HoldingOf(*it->data_));
  }
  FundRecords::StoreAll(funds);
}

int DeZhouRoom::GetZhuangByDZ() { return Seats().FirstDealer(Now()); }

void DeZhouRoom::SetSeatIdentification(int dealer) {
  Seats().MarkPositions(dealer, roombasecfg_.maxplayer);
}

// ---- posts ----

decimal_double DeZhouRoom::Post(Seat* seat, decimal_double amount) {
  MaJiangSeatData& data = *seat->data_;
  DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  // Nobody posts more than he has; a short post puts the seat all-in.
  const decimal_double post = amount < data.final_score_ ? amount : data.final_score_;
  dz.factor_list_.push_back(post);
  // bet runs for the whole hand from the zero set in NewGameReady, while round_bet covers one
  // betting round.
  dz.bet += post;
  dz.round_bet += post;
  data.final_score_ -= post;
  // A stack of 3 owing 10 posts 3, drops to 0 and is marked Allin. The post > 0 test keeps a zero
  // post from marking a seat whose stack was already empty.
  if (post > 0 && data.final_score_ == 0) dz.last_op = Allin;
  DCHECK(data.final_score_ >= 0);
  // The amount really taken, which may be less than asked; callers add this to the pool and the
  // records, never the nominal ante or blind.
  return post;
}

void DeZhouRoom::OnBaseChip() {
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (NewIsValidSeat(*it) && !IsRobot(it->data_->player_)) {
      sendAddTaskValue(static_cast<int>(it->data_->player_->GetUID()), 2, 1);
    }
  }
  const decimal_double ante = Ante();
  // The task values above are sent in every hand, but without an ante there are no posts and no
  // notice, and total_base_score_ is left as it was.
  if (!(ante > 0)) return;
  proto_dezhou::CProtoNotifyBaseChip notice;
  decimal_double total = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    Seat* seat = *it;
    if (!NewIsValidSeat(seat)) continue;
    const decimal_double post = Post(seat, ante);
    chips_pool += post;
    total += post;
    auto* item = notice.add_item();
    item->set_seatno(seat->no_);
    item->set_factor(post.str(1));
    item->set_final_score(seat->data_->final_score_.str(1));
    PlayerInterface* player = seat->data_->player_;
    player->add_base_score(post);
    player->get_player_record_one().base_score = post;
    LogTextAction(Step::em_base_chip, seat->no_, post, seat->data_->final_score_);
    LogAction(Step::em_base_chip, seat->no_, post);
  }
  total_base_score_ = total;
  BroadMessage(proto_dezhou::NotifyBaseChip, &notice, nullptr);
}

void DeZhouRoom::NotifyStartGame() {
  sb_score = SmallBlind();
  bb_score = sb_score * 2;
  proto_dezhou::CProtoNotifyStartGameDZ notice;
  decimal_double total = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    Seat* seat = *it;
    if (!NewIsValidSeat(seat)) continue;
    DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
    PlayerInterface* player = seat->data_->player_;
    PlayerInterface::player_record_one& record = player->get_player_record_one();
    dz.round_bet = 0;
    auto* gold = log_gold.add_item();
    gold->set_mid(static_cast<int>(player->GetUID()));
    // Logged after the ante and before this seat's blind, so the amount is not the start_score of
    // the hand.
    gold->set_gold(seat->data_->final_score_.str(1));

    decimal_double owed = 0;
    bool big = false;
    if (seat->no_ == sb_ || seat->no_ == bb_) {
      // A newcomer in the small blind seat owes the big blind instead: with blinds of 1 and 2 he
      // posts 2, and it is booked as a big blind.
      big = seat->no_ == bb_ || dz.is_new;
      owed = big ? bb_score : sb_score;
      ++dz.op_count;
    } else if (dz.is_new) {
      owed = bb_score;  // a newcomer pays his way in with a big blind
    }
    // Called for every seat dealt in, with 0 for those that owe nothing, so each seat gets one
    // factor_list_ entry from this step.
    const decimal_double post = Post(seat, owed);
    if (seat->no_ == sb_ || seat->no_ == bb_) {
      if (big) {
        player->add_big_blind(post);
        record.big_blind = post;
      } else {
        player->add_small_blind(post);
        record.small_blind = post;
      }
    }
    total += post;

    auto* entry = notice.add_m_info();
    entry->set_m_iseatno(seat->no_);
    entry->set_m_iscore(seat->data_->final_score_.str(1));
    entry->set_m_state(seat->data_->seat_state_);
    entry->set_m_factor(post.str(1));
    if (post > 0) {
      const int step = post == sb_score ? Step::em_Sb : Step::em_Bb;
      LogAction(step, seat->no_, post);
      LogTextAction(step, seat->no_, post, seat->data_->final_score_);
    }
  }
  chips_pool += total;
  total_blind_score_ = total;
  notice.set_m_idealer(dealer_);
  notice.set_m_sb(sb_);
  notice.set_m_bb(bb_);
  BroadMessage(proto_dezhou::NotifyStartGameDZ, &notice, nullptr);
  const std::string sql = RoomGoldStatement(PlayLogDb(), log_gold, desk_guid_);
  if (!sql.empty()) Tracer::getInstance()->WriteLog(sql);
}
