// A player banker's cover: before each of his rounds his whole fund is taken, as every stake
// is, and parked in his fund record; it caps the table's stakes and pays his losses, and
// settlement gives him back what is left of it (PayMembers). He can then never owe a round
// more than the room holds of his, whatever he does with his account elsewhere meanwhile.

#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "hundred/HundredMaps.h"
#include "hundred/HundredRoom.h"
#include "src/money/AccountStore.h"

namespace {

constexpr int kCoverLogType = 3;  // money set at a table, as a buy-in

}  // namespace

void HundredRoom::SetBankerCoverAside() {
  MaJiangSeatData* seat = GetSeatData(emPos_Dealer);
  PlayerInterface* banker = seat == nullptr ? nullptr : seat->player_;
  if (banker != nullptr) {
    const decimal_double fund = GetPlayerGoleNum(banker);
    if (fund > decimal_double(game_config.banDown) && ParkBankerCover(banker, fund)) {
      banker_cover_ = fund;
      DealerInfo.ClubFund = fund;
      return;
    }
    FLOG(INFO) << "roomid:" << GetID() << " banker:" << DealerInfo.Playerid << " fund:" << fund
               << " banDown:" << game_config.banDown << ", no cover: he steps down";
    StandBankerUp(banker);
  } else {
    FLOG(ERROR) << "roomid:" << GetID() << " banker " << DealerInfo.Playerid << " not on seat 1";
  }
  game_player_log(DealerInfo.Playerid, emGA_DownDealer, "", 0, 0);
  dealer_down_flag = true;
}

bool HundredRoom::ParkBankerCover(PlayerInterface* banker, fund_type cover) {
  const int mid = static_cast<int>(banker->GetUID());
  if (!FoundOut(mid)) {
    FLOG(ERROR) << "roomid:" << GetID() << " banker:" << mid
                << " an earlier change is not found out, no cover";
    return false;
  }
  const fund_type parked = ValueOr0(unpaid_, mid) + cover;
  const std::string debit = MoneyChanges::NewId();
  TableFundBooking record(GetClubID(), mid, gold_type_, TableSerial());
  if (!record.Write(parked, debit)) {
    FLOG(ERROR) << "roomid:" << GetID() << " banker:" << mid << " cover record not written";
    return false;
  }
  // A cover whose answer was lost is no cover: the record finds it out and gives it back if it
  // was taken.
  const MoneyOutcome taken = UpdataPlayerGoldNum(mid, -cover, parked, kCoverLogType, debit);
  record.Settle(taken, CreditOf(MoveOf(mid, cover, 0, Tracer::emCreateReturn)));
  if (taken != MoneyOutcome::kApplied) {
    FLOG(ERROR) << "roomid:" << GetID() << " banker:" << mid << " cover not taken:" << cover
                << " outcome:" << ToString(taken);
    return false;
  }
  return true;
}
