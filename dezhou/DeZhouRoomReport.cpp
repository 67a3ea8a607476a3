// The hand's result: the notice to the table (5210, kept in the replay) and the written account
// kept in the text history.

#include <set>

#include "dezhou/BestHandMarks.h"
#include "dezhou/DeZhouRoom.h"
#include "src/PlayerInterface.h"

namespace {

using Guide = proto_dezhou::CProtoAccountGuide;

// The hole and board cards of a seat's card record: a `live` seat's with their best-hand flags,
// a folded one's with the flag of each card its player showed.
void AddCards(const card_data_t& cards, bool live, Guide* row) {
  holdem::AppendHoleCards(cards.holdcard_, live, row->mutable_m_holdcard());
  holdem::AppendBoardCards(cards.centercard_, row->mutable_m_centercard());
}

}  // namespace

// The limit is set in minutes and compared in seconds: a room created at second 1000 with a game
// time of 30 is over from 1000 + 1800 = 2800, that second included.
bool DeZhouRoom::GameTimeOver() {
  return Now() >= create_room_time_ + static_cast<time_t>(room_options_->m_game_time()) * 60;
}

// Runs after the service fees are taken and the winnings are in the stacks, since both accounts
// read win_chips_ and final_score_ as they stand. The table and the replay get the same filled
// notice, so they cannot differ.
void DeZhouRoom::EndCalScore(proto_dezhou::CProtoNotifyCalScoreDZ& notice) {
  PackRoundReport(notice);
  BroadMessage(proto_dezhou::NotifyCalScoreDZ, &notice, nullptr);
  LogAction(proto_dezhou::CProtoStepsInfoDZ::emReport, 0, -1, nullptr, nullptr, nullptr, &notice);
  proto_dezhou::CProtoAccountGuideCal account;
  TextAccountGuide(account);
  LogTextAction(proto_dezhou::CProtoStepsInfoDZ::emText, 0, -1, 0, nullptr, &account);
}

// Walks the winner groups in order, so m_ixuhao is 0 for the strongest group and rises from there.
// While scoring the seats it also collects those with the highest net win, which are added as
// max_winner afterwards.
void DeZhouRoom::PackRoundReport(proto_dezhou::CProtoNotifyCalScoreDZ& notice) {
  score_value_type best_net = 0;
  std::set<int> best_seats;
  for (size_t group = 0; group < m_iWinner.size(); ++group) {
    for (int seat_no : m_iWinner[group]) {
      Seat* seat = GetSeat(seat_no);
      // Only seats that pass this check can enter best_seats, which is why the second loop uses
      // the seat and its data without testing them again.
      if (seat == nullptr || !seat->data_ || !seat->poker_data_) continue;
      const MaJiangSeatData& data = *seat->data_;
      const score_value_type total = seat->poker_data_->m_data_dz.GetTotalFactor();
      proto_dezhou::CSubProtoCalScoreDZ* score = notice.add_m_score();
      score->set_m_iseatno(seat_no);
      score->set_m_ithescore(data.win_chips_.str(1));
      // win_chips_ includes the player's own stake and is already reduced by the fee. With 100
      // staked and 195 left after the fee, the score shows 195 and the net is 95; getting back
      // just the 100 does not make a winner.
      score->set_m_bwinner(data.win_chips_ > total);
      score->set_m_ixuhao(static_cast<int>(group));
      score->set_m_itotalscore(data.final_score_.str(1));
      const score_value_type net = data.win_chips_ - total;
      // Nets of 50, 80 and 80 leave two seats: the first 80 clears the 50 and the second joins it.
      // As the search starts from 0, a table of losing nets names no max_winner.
      if (net > best_net) {
        best_net = net;
        best_seats.clear();
      }
      if (net == best_net) best_seats.insert(seat_no);
    }
  }
  for (int seat_no : best_seats) {
    Seat* seat = GetSeat(seat_no);
    auto* winner = notice.add_max_winner();
    winner->set_max_seatno(seat_no);
    winner->set_max_win_score(best_net.str(1));
    if (seat->data_->player_ != nullptr) {
      winner->set_max_winner_nikename(seat->data_->player_->GetLoginData().nickname());
    }
    // A hand won by folds keeps its category hidden.
    if (liveplayers_ > 1) winner->set_max_rank(seat->poker_data_->m_card.m_iRank);
  }
  const bool time_over = GameTimeOver();
  const int dismissal = GetDismissResult();
  const bool end_flag = time_over || dismissal == emDismiss_CreaterDismiss ||
                        dismissal == emDismiss_GMDissmiss || dismissal == emDismiss_DismissClub ||
                        dismissal == emDismiss_KickClub;
  // The extra time is for an uncontested hand in a room that goes on: 4, or 6 once
  // show_remain_card is set. A dismissal removes it just as the time limit does, but m_bend
  // reports the time limit alone.
  notice.set_add_second(liveplayers_ == 1 && !end_flag ? (show_remain_card ? 6 : 4) : 0);
  notice.set_m_bend(time_over);
}

void DeZhouRoom::TextAccountGuide(proto_dezhou::CProtoAccountGuideCal& account) {
  const bool insured = insurance_round_ != emInsuranceRound_None;
  for (auto it = table()->begin(); it != table()->end(); ++it) {
    if (!NewIsValidSeat(*it) || it->poker_data_->m_data_dz.m_iGiveUp > 0) continue;
    const MaJiangSeatData& data = *it->data_;
    const PokerData& poker = *it->poker_data_;
    Guide* row = account.add_m_text();
    row->set_seatno(it->no_);
    row->set_nickname(data.player_->GetLoginData().nickname());
    // The insurance score is taken out here because it has its own field: a start_factor of 200, a
    // stack of 290 and scores_ of 10 give 80.
    row->set_win_score(
        (data.final_score_ - poker.m_data_dz.start_factor - data.scores_).str(1));
    row->set_give_up(false);
    row->set_rank(poker.m_card.m_iRank);
    row->set_m_identification(it->seat_mark_);
    if (insured) {
      row->set_baoxian_score(data.scores_.str(1));
      for (const auto& [settlement, by_pot] : data.pay_insure_info) {
        for (const auto& [pot_no, amount] : by_pot) {
          Guide::CProtoItem* item = row->add_item();
          item->set_pot_index(pot_no);
          item->set_pay_amount(amount.str(1));
          item->set_pay_count(settlement);
        }
      }
    }
    AddCards(poker.m_card, true, row);
  }
  // fold_seat is keyed by player, so its records are sorted again to list the rows by seat. The
  // map holds pointers into fold_seat, which must stay unchanged until the rows are written.
  std::map<int, const SeatDZ*> folded;  // by seat number
  for (const auto& [mid, record] : fold_seat) folded[record.no_] = &record;
  for (const auto& [seat_no, record] : folded) {
    Guide* row = account.add_m_text();
    row->set_seatno(record->no_);
    row->set_nickname(record->nickname);
    row->set_win_score(record->fold_win_score.str(1));
    row->set_give_up(true);
    row->set_rank(record->m_data.m_iRank);
    Seat* seat = GetSeat(record->no_);
    row->set_m_identification(seat != nullptr ? seat->seat_mark_ : 0);
    AddCards(record->m_data, false, row);
  }
  if (insured) {
    account.set_baoxian_pot(ins.str(1));
    account.set_xitong_pay(xitong_ins.str(1));
  }
}
