// Club fund, the gold count re-read, and the Redis fund records of table amounts.
#include <optional>

#include "Common/func_log.h"
#include "src/money/AccountRecords.h"
#include "src/money/FundRecords.h"
#include "src/money/KnownFunds.h"
#include "src/Player.h"
#include "src/RoomInterface.h"

namespace {

// The gold count of `mid`; none after an ERROR line from `op` when it was not read.
std::optional<int> ReadGold(const char* op, int mid) {
  const std::optional<int> count = AccountStore::Get().ReadGold(mid);
  if (!count) FLOG_AS(ERROR, op) << "select data failed,sql:" << AccountStore::GoldQuery(mid);
  return count;
}

// What pays a buy-in's debit back when it turns out taken for a seat that was never given: a
// refund (type 4) of the same amount, room and agent.
FundRecords::Credit GiveBack(const FundChange& debit) {
  FundChange refund = debit;
  refund.change = -debit.change;
  refund.game_fund = 0;
  refund.type = 4;
  return FundRecords::CreditOf(refund);
}

}  // namespace

fund_type Player::get_club_fund(int club_id) { return ReadClubFund(club_id).value_or(0); }

std::optional<fund_type> Player::ReadClubFund(int club_id) {
  return AccountStore::Get().ReadClubFund(static_cast<int>(uid_), club_id);
}

MoneyOutcome Player::update_club_fund(fund_type change, int club_id, fund_type game_fund,
                                      int game_id, int game_count, int type, std::string& param,
                                      std::string& param2) {
  const int mid = static_cast<int>(uid_);
  // Only a change of 0 answers the fund as read; any other answers what its update left.
  const fund_type before = change == fund_type(0) ? get_club_fund(club_id) : fund_type(0);
  FundChange c = FundChange::Of(mid, change, club_id, before, game_fund, game_id, game_count, type,
                                param, param2, agent_profit_rate_);
  c.id = MoneyChanges::NewId();
  // A buy-in's record names the debit before the money moves, and claims it once it moved.
  TableFundBooking booking(club_id, mid, 0, TableSerial());
  const bool buy_in = type == 3;
  if (buy_in && !booking.Write(game_fund, c.id)) return MoneyOutcome::kRefused;
  fund_type after = 0;
  const MoneyOutcome outcome = AccountStore::Get().ChangeClubFund(c, &after);
  if (buy_in) booking.Settle(outcome, GiveBack(c));
  if (outcome != MoneyOutcome::kApplied) return outcome;
  NotifyClubFund(this, club_id, after, game_id);
  return MoneyOutcome::kApplied;
}

void Player::NotifyClubFund(PlayerInterface* player, int club_id, fund_type fund, int game_id) {
  proto::CProtoNotifyClubFund fund_notice;
  fund_notice.set_m_clubfund(fund.str(1));
  player->SendProto(proto::NotifyClubFund, &fund_notice);
  if (game_id == 26) {
    proto::CProtoNotifyFundChange change_notice;
    change_notice.set_mid(static_cast<int>(player->GetUID()));
    change_notice.set_cur_fund(fund.str(1));
    change_notice.set_club_id(club_id);
    change_notice.set_change(fund_type(0).str(1));
    player->SendProto(proto::NotifyFundChange, &change_notice);
  }
}

int Player::insert_gold_log(fund_type change, int club_id, fund_type game_fund, int game_id,
                            int game_count, int type, std::string& param, std::string&) {
  if (GetType() == ROBOT_TYPE) return 0;
  // The change was made at the table: the fund stands where his last move left it (the
  // record may wait for it, and the player may be gone by then).
  const int mid = static_cast<int>(uid_);
  const std::string agent_id = std::to_string(agent_id_);
  const std::string rate = agent_profit_rate_;
  KnownFunds::Record(mid, club_id, [=](fund_type club_fund) {
    insert_gold_log_(mid, change, club_id, club_fund, game_fund, game_id, game_count, type, param,
                     agent_id, rate);
  });
  return 0;
}

void Player::reload_player_gold() { ReadCardCount(); }

std::optional<int> Player::ReadCardCount() {
  const std::optional<int> count = ReadGold("reload_player_gold", static_cast<int>(uid_));
  if (count) card_count_ = *count;
  return count;
}

int Player::GetCardCount(int mid) {
  if (mid > 999999) return 0;
  return ReadGold("GetCardCount", mid).value_or(0);
}

fund_type Player::get_club_fund_v2(int mid, int club_id) {
  return AccountStore::Get().GetClubFund(mid, club_id);
}

fund_type Player::get_create_fund(int create_mid, int club_id) {
  return AccountStore::Get().GetClubFund(create_mid, club_id);
}

MoneyOutcome Player::update_club_fund_(int mid, const fund_type& change, int club_id,
                                       fund_type club_fund, fund_type game_fund, int game_id,
                                       int game_count, int type, const std::string& param,
                                       const std::string& param2,
                                       const std::string& agent_profit_rate,
                                       const std::string& change_id) {
  FundChange c = FundChange::Of(mid, change, club_id, club_fund, game_fund, game_id, game_count,
                                type, param, param2, agent_profit_rate);
  c.id = change_id;
  fund_type after = 0;
  return AccountStore::Get().ChangeClubFund(c, &after);
}

int Player::insert_gold_log_(int mid, fund_type change, int club_id, fund_type club_fund,
                             fund_type game_fund, int game_id, int game_count, int type,
                             const std::string& param, const std::string& param2,
                             const std::string& agent_profit_rate) {
  WriteGoldLog(FundChange::Of(mid, change, club_id, club_fund, game_fund, game_id, game_count, type,
                            param, param2, agent_profit_rate),
               club_fund);
  return 0;
}

int64_t Player::TableSerial() {
  RoomInterface* room = GetRoomObject();
  return room != nullptr ? room->TableSerial() : 0;
}

int Player::SetRedisPlayerFund(int clubid, int mid, fund_type fund, int gold_type) {
  return FundRecords::Store(clubid, mid, fund, gold_type) ? 0 : -1;
}

int Player::DelRedisPlayerFundKey(int clubid, int mid, int gold_type) {
  return FundRecords::Drop(clubid, mid, gold_type) ? 0 : -1;
}
