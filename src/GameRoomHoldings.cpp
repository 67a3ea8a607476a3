// What a table holds of its players: the fund record that parks it in Redis, and paying it back
// together with lowering that record; a seat whose payment's answer was lost stays where it is,
// out of play, until the payment is found out; what a table that ends could not pay is left to
// the money retry. And the money a settled hand owes outside its seats, which waits until the
// hand's records are written.

#include <memory>
#include <string>
#include <utility>

#include "Common/func_log.h"
#include "src/GameRoom.h"
#include "src/money/MoneyChanges.h"
#include "src/money/ParkedFunds.h"
#include "src/Player.h"
#include "src/money/SettledChanges.h"

namespace {

constexpr int kRefundType = 4;  // the occasion code of a refund in the money records

}  // namespace

AccountStore::TableFund GameRoom::HoldingOf(const MaJiangSeatData& data) {
  const int mid = static_cast<int>(data.player_->GetUID());
  AccountStore::TableFund holding{GetClubID(), mid, data.HeldAtTable() + ClaimedBesideSeat(mid),
                                  gold_type_};
  holding.table = TableSerial();
  return holding;
}

FundRecords::Payout GameRoom::PayHoldingBack(PlayerInterface* player, fund_type amount,
                                             fund_type kept, FundRecords::Settled settled) {
  const int mid = static_cast<int>(player->GetUID());
  const auto paying = paying_seats_.find(player->GetSeat());
  if (paying != paying_seats_.end() && paying->second.mid == static_cast<uint32_t>(mid)) {
    // The table ends while the seat's payment is under way: the payment finishes by itself.
    // What the seat holds beyond it (a cut hand's stake) is claimed in the same record, so it is
    // paid through the record once that payment is found paid (the record then claims only
    // it); until then the record keeps it for the start-up refund. Credited beside the record,
    // it would be paid twice.
    PayingSeat& under_way = paying->second;
    const fund_type beyond = amount - under_way.amount;
    under_way.ending = true;
    if (beyond > fund_type(0)) {
      MoneyChanges::Settle(MoneyAccount::OfRecord(GetClubID(), mid, gold_type_));
    }
    const bool found_paid = under_way.found == FundRecords::Payout::kPaid;
    paying_seats_.erase(paying);
    if (beyond > fund_type(0) && found_paid) {
      PayHoldingBack(player, beyond, kept);
    } else if (!found_paid) {
      // What the record claims once the payment is found out is the retry's to pay.
      LeaveClaimToRetry(mid, RefundTo(mid, IsRobot(player), std::to_string(player->get_agent_id()),
                                      player->get_agent_profit_rate()));
    }
    return FundRecords::Payout::kPaid;
  }
  if (paid_seats_.erase(player->GetSeat()) != 0) return FundRecords::Payout::kPaid;
  const std::string agent = std::to_string(player->get_agent_id());
  const auto after = std::make_shared<fund_type>(0);
  const FundRecords::Payout payout = FundRecords::PayOut(
      FundRecords::Holder{GetClubID(), mid, gold_type_, TableSerial()}, amount + kept, amount,
      RefundTo(mid, IsRobot(player), agent, player->get_agent_profit_rate(), after)(amount),
      std::move(settled));
  if (payout != FundRecords::Payout::kPaid) {
    LeaveClaimToRetry(mid, RefundTo(mid, IsRobot(player), agent, player->get_agent_profit_rate()));
  }
  if (payout != FundRecords::Payout::kPaid || !(amount > fund_type(0)) || IsRobot(player)) {
    return payout;
  }
  if (IsFundRoom()) {
    Player::NotifyClubFund(player, GetCommPlayType()->m_club_id(), *after,
                           GetCommPlayType()->m_gameid());
  } else {
    player->SyncCardCount();
  }
  return payout;
}

GameRoom::RefundCredit GameRoom::RefundTo(int mid, bool robot, const std::string& agent,
                                          const std::string& rate,
                                          std::shared_ptr<fund_type> after) {
  const std::string room = std::to_string(GetID());
  if (IsFundRoom() && robot) {
    return [](fund_type) {
      return [](const std::string&) { return MoneyOutcome::kApplied; };  // robots keep no fund
    };
  }
  if (IsFundRoom()) {
    const FundChange refund =
        FundChange::Of(mid, 0, GetCommPlayType()->m_club_id(), 0, 0,
                       GetCommPlayType()->m_gameid(), game_count_, kRefundType, room, agent, rate);
    return [refund, after](fund_type amount) {
      FundChange change = refund;
      change.change = amount;
      return FundRecords::CreditOf(change, after);
    };
  }
  const CardChange refund = CardChange::Full(GetClubID(), mid, 0, 0, game_count_, kRefundType,
                                             room, agent);
  return [refund](fund_type amount) {
    CardChange change = refund;
    change.change = static_cast<int>(amount.GetValue());
    return FundRecords::CreditOf(change);
  };
}

void GameRoom::LeaveClaimToRetry(int mid, RefundCredit credit) {
  claims_left_[mid] = std::move(credit);
}

void GameRoom::RetryClaimsLeft() {
  for (auto& [mid, credit] : claims_left_) {
    FundRecords::RetryClaim(FundRecords::Holder{GetClubID(), mid, gold_type_, TableSerial()},
                            std::move(credit));
  }
  claims_left_.clear();
}

FundRecords::Payout GameRoom::PayStandUp(PlayerInterface* player, fund_type kept) {
  const int no = player->GetSeat();
  MaJiangSeatData* data = GetSeatData(no);
  // The seat's payment is under way: looked up first, it finishes by itself once found out; a
  // room that ends lets the seat go.
  if (!clearing_ && StandUpStillPaying(player, true)) return FundRecords::Payout::kPending;
  const uint32_t mid = player->GetUID();
  std::weak_ptr<char> alive = money_alive_;
  const FundRecords::Payout payout =
      PayHoldingBack(player, data->HeldAtTable(), kept,
                     [this, alive, no, mid](FundRecords::Payout end) {
                       if (!alive.expired()) OnStandUpSettled(no, mid, end);
                     });
  if (payout == FundRecords::Payout::kPending) {
    paying_seats_[no] = PayingSeat{mid, data->HeldAtTable()};
    FLOG(ERROR) << "stand-up payment not found out, the seat waits out of play, roomid:" << GetID()
                << ",seat:" << no << ",mid:" << mid << ",amount:" << data->HeldAtTable();
  }
  return payout;
}

void GameRoom::OnStandUpSettled(int no, uint32_t mid, FundRecords::Payout end) {
  const auto paying = paying_seats_.find(no);
  if (paying == paying_seats_.end() || paying->second.mid != mid) return;
  if (paying->second.ending) {
    paying->second.found = end;
    return;
  }
  const bool asked = paying->second.asked;
  paying_seats_.erase(paying);
  MaJiangSeatData* data = GetSeatData(no);
  if (data == nullptr || data->player_ == nullptr || data->player_->GetUID() != mid) return;
  FLOG(INFO) << "stand-up payment found out, roomid:" << GetID() << ",seat:" << no << ",mid:" << mid
             << ",paid:" << (end == FundRecords::Payout::kPaid);
  if (end != FundRecords::Payout::kPaid) return;  // the chips are his at the table again
  paid_seats_.insert(no);
  if (!asked) SitUp(data->player_, 0);
}

bool GameRoom::StandUpStillPaying(PlayerInterface* player, bool standing_up) {
  const int no = player->GetSeat();
  const auto paying = paying_seats_.find(no);
  if (paying == paying_seats_.end()) return false;
  paying->second.asked = standing_up;
  MoneyChanges::Settle(MoneyAccount::OfRecord(GetClubID(), static_cast<int>(player->GetUID()),
                                              gold_type_));
  const auto still = paying_seats_.find(no);
  if (still == paying_seats_.end()) return false;
  still->second.asked = false;
  return true;
}

bool GameRoom::PayingOut(const Seat* seat) const {
  return seat != nullptr &&
         (paying_seats_.count(seat->no_) != 0 || paid_seats_.count(seat->no_) != 0);
}

void GameRoom::ForgetPayingSeats() {
  paying_seats_.clear();
  paid_seats_.clear();
  money_alive_ = std::make_shared<char>();
}

int32_t GameRoom::StandUpRefusal(FundRecords::Payout payout, int32_t refused) const {
  if (payout == FundRecords::Payout::kPending) return proto::ERROR_SERVER_ERROR;
  if (payout == FundRecords::Payout::kCreditRefused) return refused;
  return proto::ERROR_SERVER_REDIS_ERROR;
}

void GameRoom::OweCreator(fund_type amount, int reason) {
  if (!(amount > fund_type(0)) || creater_mid_ == 0) return;
  owed_creator_.push_back(FundChange::Of(static_cast<int>(creater_mid_), amount, GetClubID(), 0,
                                         0, GetCommPlayType()->m_gameid(), game_count_, reason,
                                         std::to_string(GetID()), "0", "0"));
}

void GameRoom::CreatorOwedRecord(std::vector<AccountStore::TableFund>* funds) {
  owed_creator_claimed_ = owed_creator_.size();
  if (owed_creator_.empty()) return;
  AccountStore::TableFund owed;
  owed.club_id = GetClubID();
  owed.mid = static_cast<int>(creater_mid_);
  owed.gold_type = ParkedFunds::kClubFundOwed;
  owed.table = FundRecords::kAddedClaim;
  for (const FundChange& c : owed_creator_) owed.fund += c.change;
  funds->push_back(owed);
}

void GameRoom::PayAfterRecords(std::function<void()> pay) {
  settled_money_.push_back(std::move(pay));
}

void GameRoom::PaySettledMoney() {
  for (size_t n = 0; n < owed_creator_claimed_; ++n) {
    PayAfterRecords([c = owed_creator_[n]] {
      // Claimed in his record of club fund owed with the hand's records, so that a stop or a
      // lost answer before the credit is known leaves the next start to pay it, once; one a
      // store cannot take now stays claimed there and the money retry pays it.
      fund_type after = 0;
      if (SettledChanges::PayClaimed(c, &after)) return;
      FLOG_AS(ERROR, "OweCreator") << "credit not made, owed to the creator and parked, roomid:"
                                   << c.param << ",mid:" << c.mid << ",amount:" << c.change
                                   << ",type:" << c.type;
    });
  }
  owed_creator_.erase(owed_creator_.begin(), owed_creator_.begin() + owed_creator_claimed_);
  owed_creator_claimed_ = 0;
  std::vector<std::function<void()>> owed;
  owed.swap(settled_money_);
  for (std::function<void()>& pay : owed) FundRecords::PayWhenWritten(std::move(pay));
}
