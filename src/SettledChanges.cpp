/*
 * Makes a fund or card change and turns an unknown outcome into an immediate yes or no. Both
 * public methods make sure the change has an id, ask AccountStore, and return its answer when the
 * outcome is known. Otherwise TakeAsBearable answers by the sign of the change and leaves a
 * callback under that id, which owes a correcting credit if the outcome found later disagrees with
 * the answer given.
 */
#include "src/SettledChanges.h"

#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "src/ParkedFunds.h"

namespace {

// A credit of `c.change` (above 0), made once whatever becomes of its attempts.
void OweFund(FundChange credit) {
  // The owed credit is a change of its own, so it must not carry the id of the one it corrects;
  // each attempt below uses the id that Owe passes in.
  credit.id.clear();
  MoneyChanges::Owe(
      MoneyAccount::Fund(credit.mid, credit.club_id),
      [credit](const std::string& id) {
        FundChange c = credit;
        c.id = id;
        fund_type after = 0;
        return AccountStore::Get().ChangeClubFund(c, &after);
      },
      [credit] {
        FLOG(ERROR) << "club fund owed and refused, to be paid by hand, mid:" << credit.mid
                    << ",clubid:" << credit.club_id << ",amount:" << credit.change
                    << ",type:" << credit.type << ",param:" << credit.param;
      });
}

void OweCards(CardChange credit) {
  credit.id.clear();
  MoneyChanges::Owe(
      MoneyAccount::Gold(credit.mid),
      [credit](const std::string& id) {
        CardChange c = credit;
        c.id = id;
        int count = 0;
        return AccountStore::Get().ChangeCards(c, &count);
      },
      [credit] {
        FLOG(ERROR) << "room cards owed and refused, parked for the start-up refund, mid:"
                    << credit.mid << ",cards:" << credit.change;
        ParkedFunds::ParkRoomCards(0, credit.mid, credit.change);
      });
}

// Completes change `c` with the outcome unknown as its caller took it; true when taken as made.
template <typename Change, typename Owe>
bool TakeAsBearable(const Change& c, Owe owe) {
  const bool credit = c.change > 0;
  Change correction = c;
  if (!credit) {
    // The debit is given back if it was made.
    correction.change = -c.change;
    correction.type = Tracer::emCreateReturn;
  }
  MoneyChanges::Also(c.id, [credit, correction, owe](MoneyOutcome found) {
    // Acts only when the outcome contradicts the answer. A credit of 50 found not applied is owed
    // as 50; a debit of -50 found applied is owed back as 50.
    if ((found == MoneyOutcome::kApplied) != credit) owe(correction);
  });
  return credit;
}

}  // namespace

bool SettledChanges::ChangeClubFund(const FundChange& c, fund_type* after) {
  FundChange change = c;
  // The id must exist before the attempt, since a lost outcome is looked up by it; an id the
  // caller supplied is kept.
  if (change.id.empty()) change.id = MoneyChanges::NewId();
  const MoneyOutcome outcome = AccountStore::Get().ChangeClubFund(change, after);
  if (outcome != MoneyOutcome::kUnknown) return outcome == MoneyOutcome::kApplied;
  return TakeAsBearable(change, OweFund);
}

bool SettledChanges::ChangeCards(const CardChange& c, int* card_count) {
  CardChange change = c;
  if (change.id.empty()) change.id = MoneyChanges::NewId();
  const MoneyOutcome outcome = AccountStore::Get().ChangeCards(change, card_count);
  if (outcome != MoneyOutcome::kUnknown) return outcome == MoneyOutcome::kApplied;
  return TakeAsBearable(change, OweCards);
}
