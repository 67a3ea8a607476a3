// What settled rounds still owe members, beyond the stakes and cover of the running round: a
// credit a store could not take (Redis did not let the record name it, the database refused
// it), a pools' payment not found out yet, a dismissal's refund that failed. It stays claimed in
// the member's fund record, under the table's serial, and the money retry pays it as soon as the
// stores take it, while the room plays on or after it has closed, so that a member who left
// waits neither for a round nobody may play nor for the next start.

#include <algorithm>
#include <string>

#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "hundred/HundredMaps.h"
#include "hundred/HundredRoom.h"
#include "src/money/FundRecords.h"

void HundredRoom::Owe(int mid, fund_type amount) {
  if (!(amount > fund_type(0))) {
    unpaid_.erase(mid);
    return;
  }
  unpaid_[mid] = amount;
  RetryUnpaid(mid, Tracer::emGameWin);
}

void HundredRoom::RetryUnpaid(int mid, int type) {
  const FundRecords::Holder holder{GetClubID(), mid, gold_type_, TableSerial()};
  const MovePlace place = PlaceOfMoves();
  std::weak_ptr<char> alive = SessionHandle();
  HundredRoom* room = this;
  MoneyChanges::Retry(
      "hundred table " + std::to_string(holder.table) + " member " + std::to_string(mid),
      [room, alive, holder, place, type] {
        // The session's end takes unpaid_ away: the table's claim is then what is left.
        if (!alive.expired()) return room->PayUnpaid(holder.mid);
        return PayEndedClaim(holder, place, type);
      });
}

bool HundredRoom::PayUnpaid(int mid) {
  if (!FoundOut(mid)) return false;
  const fund_type owed = ValueOr0(unpaid_, mid);
  if (!(owed > fund_type(0))) return true;
  // The table claims it beside whatever of the running round it holds of him (a stake, a cover;
  // none once the round is settled, its dues in unpaid_).
  const fund_type claim =
      std::max(FundRecords::ClaimOf({GetClubID(), mid, gold_type_, TableSerial()}), owed);
  const fund_type paid = CreditMember(mid, claim, owed, Tracer::emGameWin, emGA_Settlement);
  Owe(mid, ValueOr0(unpaid_, mid) - paid);
  return unpaid_.count(mid) == 0;
}

bool HundredRoom::PayEndedClaim(const FundRecords::Holder& holder, const MovePlace& place,
                                int type) {
  const fund_type claim = FundRecords::ClaimOf(holder);
  if (!(claim > fund_type(0))) return true;
  const MoneyMove move =
      AbsentMoveOf(place, holder.mid, claim, AbsentBalance(place, holder.mid), type);
  const FundRecords::Payout payout =
      FundRecords::PayBack(holder, claim, CreditOf(place.gold_type, move));
  if (payout == FundRecords::Payout::kPaid || payout == FundRecords::Payout::kPending) {
    return true;
  }
  FLOG(ERROR) << "roomid:" << place.room_id << " mid:" << holder.mid << " not paid:" << claim
              << " type:" << type << ", its table closed, kept in his fund record";
  return false;
}
