// The lottery round's settlement: the money moves of the arithmetic in LotterySettle (every
// bettor's return, then a real banker's cover with his result, or a persona's result to its
// chips), the fee and banker records, the notices and the top three. A real banker's loss
// comes out of the cover he set aside at the round start, which capped the bets against him:
// the round never waits on money he could have moved away.

#include <cassert>
#include <optional>
#include <set>
#include <vector>

#include "Common/GwConnector.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/trans.h"
#include "lottery/LotteryRoom.h"
#include "src/money/FundRecords.h"

namespace {

template <typename Repeated>
void AddWinInfo(Repeated* out, const std::map<int, fund_type>& per_type) {
  for (const auto& [type, amount] : per_type) {
    auto* item = out->Add();
    item->set_card_type(type);
    item->set_win_bet(amount.str(1));
  }
}

}  // namespace

// Works in a fixed order: compute the results, write into the fund records what everybody is owed,
// pay, then send the notices. The notices need `credited`, which the payments fill.
void LotteryRoom::Settle() {
  assert(!dealers_.empty());
  LotteryPlayerPtr banker = dealers_.front();
  RoundSettlement s = SettleRound(pots_, current_card_type_, player_service_rate_);
  // Has to be taken before PayBanker, which sets banker_cover_ to zero. A cover of 500 and a final
  // result of -120 make 380 due.
  const fund_type banker_due = banker_cover_ + s.banker_final;
  // Until now the records claim the stakes and the cover. Rewriting them before the first payment
  // means that a stop halfway leaves the settled amounts on record, not the old stakes.
  SetClaims(s, banker, banker_due);
  std::set<int> credited;
  for (const BettorSettlement& b : s.bettors) {
    if (PayBettor(b, banker)) credited.insert(b.mid);
  }
  if (banker->IsReal()) {
    if (PayBanker(banker, banker_due)) credited.insert(banker->GetID());
  } else {
    // Added with its sign, so a losing round lowers the persona's chips.
    banker->AddChip(s.banker_final, ChipPlace(), Tracer::emLotteryPlayGain);  // in memory
  }
  banker->SetScore(s.banker_final);
  banker->SetFee(s.banker_fee_total);
  if (s.Imbalance() != 0) {
    FLOG(ERROR) << "room:" << room_id_ << " chips not conserved, imbalance:"
                << s.Imbalance().str(1);
    assert(false);
  }
  NotifySettlement(s, banker, credited);
}

// Each claim is what was unpaid before plus what this round returns. A bettor who staked 50 and
// lost it all has a return of 0, so his record no longer asks for the 50 and a restart will not
// refund it.
void LotteryRoom::SetClaims(const RoundSettlement& s, const LotteryPlayerPtr& banker,
                            fund_type banker_due) {
  std::vector<AccountStore::TableFund> claims;
  if (banker->IsReal()) {
    claims.push_back(AccountStore::TableFund::Of(caff_id_, banker->GetID(),
                                                 Unpaid(banker->GetID()) + banker_due, gold_type_,
                                                 table_serial_));
  }
  for (const BettorSettlement& b : s.bettors) {
    auto found = bet_players_.find(b.mid);
    // Only real players' stakes are parked in records.
    if (found == bet_players_.end() || !found->second->IsReal()) continue;
    claims.push_back(AccountStore::TableFund::Of(caff_id_, b.mid, Unpaid(b.mid) + b.returned,
                                                 gold_type_, table_serial_));
  }
  // All claims go out in one call. If it fails, every intended amount is logged by player, and the
  // round still goes on to the payments.
  if (claims.empty() || FundRecords::SetAll(claims)) return;
  for (const AccountStore::TableFund& claim : claims) {
    FLOG(ERROR) << "room:" << room_id_ << " mid:" << claim.mid
                << " fund record not set to:" << claim.fund.str(1);
  }
}

// True only when money was really due and its payment succeeded; a return of 0 gives false even
// though nothing failed. Settle collects the true ones for the chip figures in the notices.
bool LotteryRoom::PayBettor(const BettorSettlement& b, const LotteryPlayerPtr& banker) {
  auto found = bet_players_.find(b.mid);
  if (found == bet_players_.end()) return false;
  const LotteryPlayerPtr& player = found->second;
  // The side that bears the fee is logged first: the bettor on a win, the banker on a loss. A net
  // of 0 carries no fee and logs none.
  if (b.net > 0) {
    LogServiceFee(player, b.fee_to_bettor, b.mid);
    LogServiceFee(banker, b.fee_to_banker, b.mid);
  } else if (b.net < 0) {
    LogServiceFee(banker, b.fee_to_banker, b.mid);
    LogServiceFee(player, b.fee_to_bettor, b.mid);
  }
  LogDealerPay(b.mid, b.Pay());
  LogDealerWin(b.mid, b.banker_result);
  const bool paid = PayStakeRecordBack(player, b.returned);
  if (!paid) {
    // The fund record claims the return instead: the money retry pays it (or the next start).
    FLOG(ERROR) << "mid:" << b.mid << " return not credited:" << b.returned.str(1);
  }
  player->SetScore(b.returned);
  player->SetFee(b.fee);
  return paid && b.returned > 0;
}

// Shared by bettors and the banker. For a persona an amount of 0 or less is a success without any
// chip move. For a real player the payment runs through owed_ even at 0, and a pending payout
// counts as success like a paid one.
bool LotteryRoom::PayStakeRecordBack(const LotteryPlayerPtr& player, fund_type amount) {
  const LotteryChipPlace place = ChipPlace();
  // Only real players' stakes are parked in records.
  if (!player->IsReal()) {
    return !(amount > fund_type(0)) ||
           player->AddChip(amount, place, Tracer::emLotteryPlayGain) == MoneyOutcome::kApplied;
  }
  std::optional<fund_type> fund;
  const FundRecords::Payout payout = owed_->Pay(
      player->GetID(), amount, player->ChangeOf(0, place, Tracer::emLotteryPlayGain), &fund);
  // `fund` is filled only when the payout reports a balance; then the player object is told, so
  // that its chips follow a credit made outside it.
  if (fund) player->Changed(*fund, place);
  return payout == FundRecords::Payout::kPaid || payout == FundRecords::Payout::kPending;
}

void LotteryRoom::NotifySettlement(const RoundSettlement& s, const LotteryPlayerPtr& banker,
                                   const std::set<int>& credited) {
  // Players just credited are asked for their chips with false, all others with true.
  auto chips = [&credited](const LotteryPlayerPtr& player) {
    return player->GetChip(credited.count(player->GetID()) == 0);
  };
  const std::string banker_chip = chips(banker).str(1);
  proto_lottery::CProtoNotifySettleAccounts notice;
  notice.set_dealer_chip(banker_chip);
  notice.set_dealer_win_chip(s.banker_gross.str(1));
  for (int type : s.bet_pos) notice.add_bet_pos(type);

  top_three_.clear();
  for (const BettorSettlement& b : s.bettors) {
    auto found = bet_players_.find(b.mid);
    if (found == bet_players_.end()) continue;
    const LotteryPlayerPtr& player = found->second;
    // Starts from the fields common to all, the banker's figures and the types bet on, then adds
    // the bettor's own, so nothing of one player reaches the next.
    proto_lottery::CProtoNotifySettleAccounts own = notice;
    own.set_mid(b.mid);
    own.set_after_chip(chips(player).str(1));
    // The profit after the fee, whereas return_chip includes the stake: stake 100, net 100 and fee
    // 5 show 95 here and 195 there.
    own.set_win_chip((b.net - b.fee).str(1));
    AddWinInfo(own.mutable_win_info(), b.per_type);
    own.set_is_dealer(false);
    own.set_return_chip(b.returned.str(1));
    player->SendToClient(proto_lottery::NotifySettleAccounts, &own);
    top_three_.push_back(TopWinner{b.mid, player->GetName(), b.win});
  }

  // From here the shared notice itself is reused, which is possible only because the bettors'
  // copies have already been made.
  notice.set_mid(banker->GetID());
  notice.set_after_chip(banker_chip);
  notice.set_win_chip(s.banker_gross.str(1));
  AddWinInfo(notice.mutable_win_info(), s.banker_per_type);
  notice.set_is_dealer(true);
  notice.set_return_chip(s.banker_final.str(1));
  banker->SendToClient(proto_lottery::NotifySettleAccounts, &notice);

  notice.set_is_dealer(false);
  notice.set_win_chip(Trans::FTOS(0));
  notice.clear_win_info();
  for (const auto& [mid, viewer] : view_players_) {
    // Bettors and the banker have had their own notice above and must not get a second one as mere
    // viewers.
    if (bet_players_.count(mid) != 0 || mid == banker->GetID()) continue;
    notice.set_mid(mid);
    notice.set_after_chip(viewer->GetChip(true).str(1));
    GwConnector::getInstance()->SendToClient(mid, proto_lottery::NotifySettleAccounts, &notice);
  }

  // Every bettor found was added in mid order, so the ranking has to be made before NotifyTopThree
  // runs.
  SortTopWinners(top_three_);
  last_card_type_ = current_card_type_;
  NotifyTopThree(0);
  proto_lottery::CProtoNotifyGameEnd end;
  end.set_next_game_cd(Delay(SettleAccounts));
  BroadMessage(proto_lottery::NotifyGameEnd, end, e_broadcast_view_players);
}
