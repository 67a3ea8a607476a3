/*
 * Keeps one participant's identity and a held chip figure, gold_, and routes chip reads and
 * changes by player type. For a persona gold_ is the balance itself; for a real player it is a
 * copy of the club fund, replaced by reads through ReadChip and by changes through AddChip or
 * Changed. The type and ids have to be set before chips are read or changed, because the store
 * calls and the notices are keyed by them.
 */
#include "lottery/LotteryPlayer.h"

#include <exception>

#include "Common/GwConnector.h"
#include "Common/func_log.h"
#include "Common/game_client.pb.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/money/AccountStore.h"

void LotteryPlayer::Load(DataLayer& db, int32_t mid, int32_t caff_id) {
  // Comes first because GetChip below needs the type and both ids; the empty name stays when there
  // is no user row.
  SetRealPlayer(mid, caff_id, "");
  const std::string sql = Sprintf(
      "select `Nike`, `HeadImageUrl`, `login_ip`, `bind_agent` from `user` where `Id` = %d;", mid);
  std::shared_ptr<IQueryResult> rows = db.Query(sql);
  if (rows != nullptr && rows->RowCount() > 0) {
    try {
      name_ = rows->GetItemString(0, "Nike");
      icon_ = rows->GetItemString(0, "HeadImageUrl");
      ip_ = rows->GetItemString(0, "login_ip");
      agent_id_ = static_cast<int32_t>(rows->GetItemLong(0, "bind_agent"));
    } catch (const std::exception& e) {
      FLOG_AS(ERROR, "LotteryPlayer::Load") << "mid:" << mid << ",error:" << e.what();
    }
  }
  GetChip(true);
}

void LotteryPlayer::SetRealPlayer(int32_t mid, int32_t caff_id, const std::string& name) {
  player_type_ = REAL_PLAYER_TYPE;
  id_ = mid;
  caff_id_ = caff_id;
  name_ = name;
}

void LotteryPlayer::SetSysDealerInfo(int32_t mid, int32_t caff_id, const std::string& name,
                                     const std::string& icon, int64_t score) {
  player_type_ = ROBOT_TYPE;
  id_ = mid;
  caff_id_ = caff_id;
  name_ = name;
  icon_ = icon;
  gold_ = static_cast<double>(score);
}

fund_type LotteryPlayer::GetChip(bool reload) { return reload ? ReadChip().value_or(0) : gold_; }

std::optional<fund_type> LotteryPlayer::ReadChip() {
  if (!IsReal()) return gold_;
  const std::optional<fund_type> fund = AccountStore::Get().ReadClubFund(id_, caff_id_);
  // A failed read leaves 0 in gold_, so a later GetChip(false) cannot tell it from an empty fund;
  // only the returned optional can.
  gold_ = fund.value_or(0);
  return fund;
}

FundChange LotteryPlayer::ChangeOf(fund_type change, const LotteryChipPlace& place,
                                   int type) const {
  return FundChange::Of(id_, change, place.club_id, 0, change, place.game_id, place.game_count,
                        type, std::to_string(place.room_id), std::to_string(get_agent_id()), "");
}

// Reads go by caff_id_ while the change and its notice go by place.club_id, so gold_ stays
// coherent only while both name the same club.
MoneyOutcome LotteryPlayer::AddChip(fund_type change, const LotteryChipPlace& place, int type,
                                    const std::string& change_id) {
  if (!IsReal()) {
    gold_ += change;
    return MoneyOutcome::kApplied;
  }
  MoneyOutcome outcome = MoneyOutcome::kApplied;
  if (change != 0) {
    // The change answers the fund it left: no reading before it.
    fund_type after = 0;
    FundChange c = ChangeOf(change, place, type);
    c.id = change_id;
    outcome = AccountStore::Get().ChangeClubFund(c, &after);
    if (outcome == MoneyOutcome::kApplied) {
      gold_ = after;
    } else {
      FLOG_AS(ERROR, "update_club_fund")
          << "update club_fund failed!,mid:" << id_ << ",club:" << place.club_id
          << ",change:" << change.str(1) << ",type:" << type << ",outcome:" << ToString(outcome);
      // Without an applied outcome `after` is not used; the fund is read again so that the notice
      // below does not rest on the figure held before.
      GetChip(true);
    }
  } else {
    GetChip(true);
    FLOG_AS(INFO, "update_club_fund") << "change club_fund is zero, nothing was done!";
  }
  Changed(gold_, place);
  return outcome;
}

void LotteryPlayer::Changed(fund_type fund, const LotteryChipPlace& place) {
  gold_ = fund;
  if (IsReal()) TellFund(id_, place.club_id, gold_);
}

void LotteryPlayer::TellFund(int mid, int club_id, fund_type fund) {
  // The notice carries the resulting fund, and its change field is zero whatever the amount was.
  proto::CProtoNotifyFundChange notice;
  notice.set_mid(mid);
  notice.set_club_id(club_id);
  notice.set_cur_fund(fund.str(1));
  notice.set_change(fund_type(0).str(1));
  GwConnector::getInstance()->SendToClient(mid, proto::NotifyFundChange, &notice);
}

int LotteryPlayer::SendToClient(int cmd, const google::protobuf::Message* msg) const {
  if (!IsReal()) return 0;
  return GwConnector::getInstance()->SendToClient(id_, cmd, msg);
}
