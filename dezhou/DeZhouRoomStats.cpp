// The players' figures after every hand (win and insurance scores, the clubs they play for, the
// statistics procedures, the money log line and the table amount in Redis) and the final report
// of the room.

#include "Common/Tracer.h"
#include "dezhou/DeZhouRoom.h"
#include "src/money/AccountStore.h"
#include "src/PlayLogRecords.h"
#include "src/Player.h"

namespace {

constexpr int kHandResultReason = 15;

}  // namespace

// Needs the hand settled, with winnings and fees already in final_score_, and the Ready status
// still set, since that marks who was dealt in. Seats are counted first and the fund records
// written in one go at the end.
void DeZhouRoom::StatData(bool /*final_report*/) {
  std::vector<AccountStore::TableFund> funds;  // written together once every seat is counted
  for (auto it = table()->begin(); it != table()->end(); ++it) {
    if (!IsValidSeat(*it)) continue;
    const MaJiangSeatData& data = *it->data_;
    const DataOfDeZhou& dz = it->poker_data_->m_data_dz;
    PlayerInterface* player = data.player_;
    const bool in_hand = data.status_.test(SeatData::emStatus_Ready);
    const PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());
    // Folded players get no figures in this loop, but their table amount is still collected below,
    // because they too were in the hand.
    if (in_hand && dz.m_iGiveUp == 0) {
      if (carry != nullptr) {
        // With a carry record the win is worked out afresh for the whole stay and therefore set: a
        // stack of 310 against 200 + 100 - 50 gives 60. Without one, only this hand's result is
        // known, so it is added to the sum, insurance left out.
        player->set_win_score(data.final_score_ -
                              (carry->carry_bet + carry->replenishment - data.add_score_));
      } else {
        player->add_win_score(data.final_score_ - data.scores_ - dz.start_factor);
      }
      player->add_insure_score(data.scores_);
      UpdatePlayerGameStat(player, false);
      const int club = player->get_from_club_id();
      club_insure[club] += data.scores_;
      club_mid[club].insert(static_cast<int>(player->GetUID()));
      if (has_cost && !IsRobot(player)) sendAddTaskValue(static_cast<int>(player->GetUID()), 5, 1);
    }
    if (in_hand) funds.push_back(HoldingOf(data));
  }
  // Players who left and the fee owed to the creator have no seat in the loop, so their records
  // are added before the single write.
  DepartedRecords(&funds);
  CreatorOwedRecord(&funds);
  FundRecords::SetAll(funds);
}

// With bFold true the row describes a player who folded in the current betting round; with false,
// one who stayed to the end. Robots and players without a valid seat leave no row.
void DeZhouRoom::UpdatePlayerGameStat(PlayerInterface* player, bool bFold) {
  if (player == nullptr || IsRobot(player)) return;
  Seat* seat = GetSeat(player->GetSeat());
  if (!IsValidSeat(seat)) return;
  const MaJiangSeatData& data = *seat->data_;
  const DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  const int round = betting_round_;
  HandStatRow row;
  row.mid = static_cast<int>(player->GetUID());
  row.first_hand = game_count_ == 1 ? 1 : 0;
  // The whole change of the stack, insurance included: from 200 down to 150 is -50.
  row.profit = data.final_score_ - dz.start_factor;
  row.put_in = dz.enter_bet ? 1 : 0;
  row.raised_early = dz.pre_raise ? 1 : 0;
  row.allin = dz.last_op == Allin ? 1 : 0;
  // A fold on the turn counts flop and turn as seen but not the river. A player who stayed counts
  // as having seen all three, even if the others folded before the board was complete.
  row.saw_flop = !bFold || round == Flop || round == Turn || round == River ? 1 : 0;
  row.saw_turn = !bFold || round == Turn || round == River ? 1 : 0;
  row.saw_river = !bFold || round == River ? 1 : 0;
  row.stayed = bFold ? 0 : 1;
  // The raise count is the table's, not the player's own: with three raises preflop, everyone who
  // did not fold in that round gets the mark.
  row.three_bet = preflop_raise_count > 2 && !(bFold && round == Preflop) ? 1 : 0;
  row.calls = dz.call_count;
  row.raises = dz.raise_count;
  row.showdown = !bFold && liveplayers_ > 1 ? 1 : 0;
  // Getting back no more than the own stake is not a win, nor is a gain that the fee has used up.
  row.won = data.win_chips_ - dz.GetTotalFactor() > score_value_type(0) ? 1 : 0;

  const bool gold_room = !IsFundRoom();
  const int club = GetClubID();
  const PlayerInterface::player_record_one& record = player->get_player_record_one();
  Tracer::getInstance()->WriteLog(LogRoundStatement(row, gold_room, club));
  Tracer::getInstance()->WriteLog(
      LogRecordStatement(row.mid, gold_room, club, record.bubi, record.fuwu_cost, row.profit));
  std::string room_text = std::to_string(GetID());
  std::string club_text = std::to_string(club);
  // The card log takes whole numbers, so amounts are cast to int there; the gold log keeps the
  // decimals.
  if (gold_room) {
    player->insert_card_log(static_cast<int>(row.profit.GetValue()), club,
                            static_cast<int>(data.final_score_.GetValue()), game_count_,
                            kHandResultReason, room_text, club_text);
  } else {
    player->insert_gold_log(row.profit, club, data.final_score_, GetCommPlayType()->m_gameid(),
                            game_count_, kHandResultReason, room_text, club_text);
  }
}

// Reports the players still in the room first, then those who left, from their cached records.
// Both kinds also get their room rows logged, with the one end time read at the start, before the
// report goes out.
void DeZhouRoom::FinalReport(bool rightway) {
  room_state_ = emRoomState_FinalReport;
  const time_t end = Now();
  proto_dezhou::CProtoNotifyFinalReportDZ report;
  // When the creator dismisses the room during play, the bets of the hand are not settled, so each
  // seated player's bet is counted back to him. A win of 20 and a total of 180 with a bet of 30
  // are reported as 50 and 210. A player without a seat adds 0.
  const bool cut_hand = GetDismissResult() == emDismiss_CreaterDismiss && game_state_ == Playing;
  for (const auto& [mid, player] : all_players_) {
    if (!player->is_normal_game()) continue;
    Seat* seat = GetSeat(player->GetSeat());
    const score_value_type stake =
        cut_hand && seat != nullptr && seat->poker_data_ ? seat->poker_data_->m_data_dz.bet
                                                         : score_value_type(0);
    proto_dezhou::CSubFinalInfoDZ* info = report.add_m_info();
    info->set_m_iwinscore((player->get_win_score() + stake).str(1));
    info->set_m_itotalscore((player->get_final_score() + stake).str(1));
    info->set_m_ibuyinscore(player->get_bubi().str(1));
    info->set_m_ibaoxianscore(player->get_insure_score().str(1));
    info->set_m_ifuwuscore(player->get_fuwu_cost().str(1));
    proto::CProtoUserInfo* user = info->mutable_m_userinfo();
    user->set_m_userid(static_cast<int>(mid));
    user->set_m_sex(player->GetLoginData().gender());
    user->set_m_score("0.0");
    user->set_m_nikename(player->GetLoginData().nickname());
    user->set_m_imageurl("");
    LogPlayerRoomRows(PlayerRoomRowOf(player, end));
  }
  // Departed players are reported with the sums saved when they left, and no bet is added for
  // them.
  for (const auto& [mid, left] : cache_seat) {
    if (!left.is_normal_game) continue;
    proto_dezhou::CSubFinalInfoDZ* info = report.add_m_info();
    info->set_m_iwinscore(left.win_score.str(1));
    info->set_m_itotalscore(left.final_score_.str(1));
    info->set_m_ibuyinscore(left.bubi.str(1));
    info->set_m_ibaoxianscore(left.baoxian_score.str(1));
    info->set_m_ifuwuscore(left.fuwu_cost.str(1));
    proto::CProtoUserInfo* user = info->mutable_m_userinfo();
    user->set_m_userid(left.uid);
    user->set_m_sex(left.gender);
    user->set_m_score("0.0");
    user->set_m_nikename(left.nickname);
    user->set_m_imageurl("");
    LogPlayerRoomRows(PlayerRoomRowOf(left, end));
  }
  report.set_game_count(game_count_);
  report.set_max_pool(max_pool.str(1));
  report.set_total_gold(total_gold.str(1));
  report.set_baoxian_pot(baoxian_pot.str(1));
  report.set_xitong_pay(xitong_pay.str(1));
  report.set_m_brightnow(rightway);
  report.set_room_name(room_options_->m_room_name());
  report.set_creater_name(GetCreaterName());
  report.set_club_name(GetClubName());
  report.set_time(static_cast<int>(end));
  BroadMessage(proto_dezhou::NotifyFinalReportDZ, &report, nullptr);
}
