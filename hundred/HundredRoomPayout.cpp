// What a settled round owes the members, paid last. Every amount stays in its member's fund
// record until it is credited, the record naming the credit before it is made: a stop before the
// credit, a credit that fails or a record Redis does not take (the money is then not paid) leaves
// it there for the start-up refund, and the money retry or the room's next settlement pays it
// meanwhile (HundredRoomUnpaid.cpp). A credit whose answer was lost stays owed here until it is
// found out: the record names it, and it is neither paid again nor forgotten meanwhile.

#include <vector>

#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "hundred/HundredMaps.h"
#include "hundred/HundredRoom.h"
#include "src/money/FundRecords.h"

void HundredRoom::FindOutUnpaid() {
  for (const auto& [mid, left] : std::map<int, fund_type>(unpaid_)) FoundOut(mid);
}

bool HundredRoom::FoundOut(int mid) {
  return MoneyChanges::Settle(MoneyAccount::OfRecord(GetClubID(), mid, gold_type_));
}

void HundredRoom::PayMembers() {
  FindOutUnpaid();
  // The records name the pools' payment, not found out yet: what the members are owed is in
  // unpaid_ (PayFromPools), paid once it is found out.
  if (pools_pending_) return;
  std::map<int, fund_type> prizes;
  for (const auto& [mid, award] : player_prize_reward) {
    // A system banker's share went into the reservoir.
    if (!(dealer_ == emDlt_SysDealer && mid == DealerInfo.Playerid)) prizes[mid] += award;
  }
  const std::map<int, MemberDue> dues = RoundDues(prizes, dealer_win_lose_money);
  if (dealer_ == emDlt_PlyDealer) banker_cover_ = 0;

  // Every record says what the table owes before anybody is paid, so that no loser's claim
  // outlives a winner's credit; the pools' payment wrote them so already.
  if (!pools_paid_) {
    std::map<int, fund_type> claims;
    for (const auto& [mid, due] : dues) claims[mid] = due.Total();
    SetClaims(claims);
  }
  PaySettledMoney();  // the pools' gains, now that no record claims them as stakes
  for (const auto& [mid, due] : dues) {
    fund_type left = due.Total();
    left -= CreditMember(mid, left, due.payout, Tracer::emGameWin, emGA_Settlement);
    left -= CreditMember(mid, left, due.prize, Tracer::emHundredPrizePoolReward, emGA_PrizeAward);
    Owe(mid, left);
  }
  if (dealer_ == emDlt_PlyDealer) DealerInfo.ClubFund = GetPlayerGoleNum(DealerInfo.Playerid);
}

std::map<int, HundredRoom::MemberDue> HundredRoom::RoundDues(
    const std::map<int, fund_type>& prizes, fund_type banker) const {
  std::map<int, MemberDue> dues;
  for (const auto& [mid, stake] : player_bet) dues[mid];  // a loser's claim goes too
  for (const auto& [mid, win] : player_win) dues[mid].payout += win;
  for (const auto& [mid, award] : prizes) dues[mid].prize += award;
  // The stakes against a player banker were capped by his cover: his loss never exceeds it.
  if (dealer_ == emDlt_PlyDealer) dues[DealerInfo.Playerid].payout += banker_cover_ + banker;
  for (const auto& [mid, left] : unpaid_) dues[mid].payout += left;
  return dues;
}

fund_type HundredRoom::CreditMember(int mid, fund_type claim, fund_type amount, int type,
                                    int action) {
  if (!(amount > decimal_double(0))) return 0;
  const decimal_double fund = GetPlayerGoleNum(mid);
  std::weak_ptr<char> alive = SessionHandle();
  const FundRecords::Payout payout = PayFromRecord(
      mid, fund, claim, amount, type, [this, alive, mid, amount](FundRecords::Payout end) {
        if (alive.expired() || end != FundRecords::Payout::kPaid) return;
        // Found made: no longer owed.
        Owe(mid, ValueOr0(unpaid_, mid) - amount);
      });
  if (payout != FundRecords::Payout::kPaid) {
    FLOG(ERROR) << "roomid:" << GetID() << " mid:" << mid << " not credited:" << amount
                << " type:" << type << ", kept in his fund record";
    return 0;
  }
  game_player_log(mid, action, "", amount, fund + amount);
  return amount;
}

FundRecords::Payout HundredRoom::PayFromRecord(int mid, fund_type fund, fund_type claim,
                                               fund_type amount, int type,
                                               FundRecords::Settled settled) {
  const MoneyMove move = MoveOf(mid, amount, fund, type);
  const auto after = std::make_shared<fund_type>(0);
  const FundRecords::Payout payout =
      FundRecords::PayOut(FundRecords::Holder{GetClubID(), mid, gold_type_, TableSerial()}, claim,
                          amount, CreditOf(move, after), std::move(settled));
  if (payout == FundRecords::Payout::kPaid) TellMoney(move, *after);
  return payout;
}

bool HundredRoom::SetClaims(const std::map<int, fund_type>& claims) {
  std::vector<AccountStore::TableFund> records;
  for (const auto& [mid, amount] : claims) {
    records.push_back(
        AccountStore::TableFund::Of(GetClubID(), mid, amount, gold_type_, TableSerial()));
  }
  if (FundRecords::SetAll(records)) return true;
  for (const auto& [mid, amount] : claims) {
    FLOG(ERROR) << "roomid:" << GetID() << " mid:" << mid << " fund record not set to:" << amount;
  }
  return false;
}
