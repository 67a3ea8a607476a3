#pragma once
// What settled rounds of one lottery table still owe its real players: a return, or a real
// banker's cover with his result, whose payment a store could not take (Redis refused the
// record that must name it, the database refused the credit, or a credit whose answer was lost
// was found not made and could not be made again). It stays claimed in the player's fund record
// beside what he sets at the table next (his stakes, his cover), and is booked here so that
// every later write of that record claims it too. The money retry (MoneyChanges::Retry) pays it
// out of the claim once the stores take it, by the player's id alone, whether he is still in
// the room or long gone; the table's payment of his next round pays what is left of it with his
// return. A process that stops first leaves it to the start-up refund, which reads the same
// claim: whichever comes first pays it, once.
//
// Shared by its room and the payments under way, which may end after the room is gone.
// Event-loop thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "Common/decimal_double.h"
#include "src/money/AccountStore.h"
#include "src/money/FundRecords.h"

class LotteryOwed : public std::enable_shared_from_this<LotteryOwed> {
 public:
  // The book of table `table` (its FundRecords serial) in the records of club `club_id` and
  // gold type `gold_type`.
  static std::shared_ptr<LotteryOwed> Of(int club_id, int gold_type, int64_t table);

  // What settled rounds owe `mid`: his fund record claims it beside the stakes or the cover of
  // the running round. A payment of his whose answer was lost is looked up first: until it is
  // found made, it is owed.
  fund_type To(int mid);

  // Pays `amount` (not above zero: nothing) and what is owed to `mid` through `credit` (his
  // fund change, whose amount is set here) and removes what the table claims of him in his fund
  // record, never one without the other (FundRecords::PayBack). kPaid: `*fund` is the fund the
  // credit left, when one was made. kPending: the credit's answer was lost and the record
  // finishes it; the amount stays owed until it is found made. Otherwise the whole stays owed,
  // claimed in the record, and is left to the money retry.
  FundRecords::Payout Pay(int mid, fund_type amount, const FundChange& credit,
                          std::optional<fund_type>* fund);

 private:
  LotteryOwed(int club_id, int gold_type, int64_t table)
      : club_id_(club_id), gold_type_(gold_type), table_(table) {}

  struct Debt {
    fund_type amount;
    FundChange credit;  // the player's last payment, which the retry makes again
  };

  FundRecords::Holder HolderOf(int mid) const { return {club_id_, mid, gold_type_, table_}; }
  // `amount` owed to `mid` was paid.
  void Paid(int mid, fund_type amount);
  // How a payment of `amount` to `mid` whose answer was lost ended: paid, or left to the retry.
  FundRecords::Settled WhenSettled(int mid, fund_type amount);
  // Queues the money retry of what is owed to `mid` (once however often it is asked).
  void LeaveToRetry(int mid);
  // One try of the retry: pays what is owed to `mid` out of the table's claim. True when
  // nothing is left to try (paid, nothing owed any more, or a lost answer the record finishes).
  bool PayLeft(int mid);

  const int club_id_;
  const int gold_type_;
  const int64_t table_;
  std::map<int, Debt> owed_;  // by player
};
