/*
 * Builds the SQL text for service fees, club statistics and finished room logs, and divides a
 * table's fee among its losers. Nothing is executed here: the statements are returned as strings,
 * and an empty string means there is nothing to run. Refused input is logged as an error, while a
 * fee of zero is skipped silently. ClubStatPayerKind supplies the kind that ClubStatStatement
 * turns into column names. Database names are checked as identifiers because they are placed in
 * the text as names, not as quoted values.
 */
#include "src/RoomRecords.h"

#include "Common/func_log.h"
#include "Common/game_client.pb.h"
#include "Common/helper.h"
#include "db/DataLayer.h"

namespace {

constexpr int kServiceFeeLogType = 17;  // Tracer::emRecordCost
constexpr int kMaxCorrectionPasses = 100;

// The club_stat columns of each payer kind: rooms, cards.
struct PayerColumns {
  const char* rooms;
  const char* cards;
};
// Indexed by payer kind, 1 to 3; the empty entry 0 only fills the place, and ClubStatStatement
// rejects that kind. The order must match ClubStatPayerKind.
constexpr PayerColumns kPayerColumns[] = {
    {"", ""},
    {"owner_pay_rooms", "owner_pay_cards"},
    {"president_pay_rooms", "president_pay_cards"},
    {"cfo_rooms", "cfo_cards"},
};

// The difference between the total and the sum of the shares; 0 (within the money
// tolerance) when they agree.
fund_type Remainder(const std::map<int, fund_type>& shares, fund_type total) {
  // Positive when the shares fall short of the total, negative when they exceed it; SplitLoserFee
  // adds the result with its sign.
  fund_type sum = 0;
  for (const auto& [mid, share] : shares) sum += share;
  return total - sum;
}

}  // namespace

// The fee comes in as a positive amount and is logged as a negative change: 12.5 is written as
// -12.5. Amounts are written with one decimal.
std::string ServiceFeeStatement(const ServiceFeeRow& row) {
  if (row.fee < fund_type(0)) {
    FLOG(ERROR) << "negative service fee, mid:" << row.mid << ",fee:" << row.fee
                << ",roomid:" << row.room_id;
    return "";
  }
  if (row.fee == fund_type(0)) return "";
  return Sprintf(
      "INSERT INTO `gold_log`(`club_id`, `mid`,`change`,`after_gold`,`game_fund`,`type`,"
      "`game_id`,`game_count`,`param`, `param2`, `rate`,`country`) VALUE(%d, %d, %.1lf, %.1lf, "
      "%.1lf, %d, %d, %d, '%s', '%s', '%s', '%s');",
      row.club_id, row.mid, (-row.fee).GetValue(), row.after_gold.GetValue(),
      row.game_fund.GetValue(), kServiceFeeLogType, row.game_id, row.game_count,
      std::to_string(row.room_id).c_str(), std::to_string(row.agent_id).c_str(),
      EscapeString(row.rate).c_str(), EscapeString(row.country).c_str());
}

std::string ServiceFeeRate(int agent_id, bool hundred_banker, const std::string& profit_rate) {
  // Having no agent outranks the banker case: a hundred-player banker without an agent still gets
  // "0.0".
  if (agent_id < 1) return "0.0";
  return hundred_banker ? "1.0" : profit_rate;
}

// Gives each loser half of `cost_rate` percent of the loss, then corrects the shares until they
// add up to `total_fee`. With rate 5, losses of -200 and -100 give 5 and 2.5; for a total of 8 the
// missing 0.5 goes to the larger share, making it 5.5.
std::map<int, fund_type> SplitLoserFee(const LoserLosses& losers, fund_type total_fee,
                                       int cost_rate) {
  // Dividing by 2.0 keeps the half of an odd rate: 5 gives 2.5, where integer division would give
  // 2.
  const fund_type service_rate(cost_rate / 2.0);
  std::map<int, fund_type> shares;
  for (const auto& [mid, loss] : losers) {
    fund_type share = (-loss.first * service_rate) / fund_type(100);
    // Losses are stored as negative amounts, so a positive result turns into a negative share and
    // is left out. An entry of exactly 0 stays in with a share of 0.
    if (share >= fund_type(0)) shares[mid] = share;
  }

  int passes = 0;
  // One pass is enough unless a share hits zero. Shares 3 and 2 with a total of 1 differ by -4:
  // the 3 drops to 0, the rest of -1 then takes the 2 down to 1, and the sum fits.
  for (fund_type diff = Remainder(shares, total_fee); diff != fund_type(0);
       diff = Remainder(shares, total_fee)) {
    // Giving up returns the shares as they stand, so their sum may then differ from the total.
    if (++passes > kMaxCorrectionPasses) {
      FLOG_AS(ERROR, "LogLoserServiceFee") << "LogLoserServiceFee Endless loop!";
      break;
    }
    // The largest share; among equal ones the highest id.
    auto largest = shares.end();
    for (auto it = shares.begin(); it != shares.end(); ++it) {
      if (largest == shares.end() || it->second >= largest->second) largest = it;
    }
    // Either there are no losers at all, or too much is assigned while the largest share is zero.
    // No share is negative, so all are then zero and nothing can be taken away.
    if (largest == shares.end() || (diff < fund_type(0) && largest->second == fund_type(0))) {
      FLOG_AS(ERROR, "LogLoserServiceFee")
          << "no share left to correct, total_fee:" << total_fee << ",diff:" << diff;
      break;
    }
    fund_type corrected = largest->second + diff;
    largest->second = corrected < fund_type(0) ? fund_type(0) : corrected;
  }
  return shares;
}

int ClubStatPayerKind(const proto::CProtoCommonOption& options) {
  // President payment is tested first, so it wins even for a room created for someone else.
  if (options.m_paytype() == proto::CProtoCommonOption::emPayType_PresidentPay) return 2;
  return options.create_for_other() ? 3 : 1;
}

// Adds one room and its cards to the payer's columns: kind 2 with 8 cards raises
// president_pay_rooms by 1 and president_pay_cards by 8. It is a plain UPDATE, so it changes
// nothing when the club has no row for today.
std::string ClubStatStatement(const std::string& app_db, int payer_kind, int club_id, int cards) {
  if (!IsSqlIdentifier(app_db) || payer_kind < 1 || payer_kind > 3) {
    FLOG_AS(ERROR, "StatClubData") << "no club_stat record, app_db:" << app_db
                                   << ",stat_type:" << payer_kind << ",club_id:" << club_id;
    return "";
  }
  const PayerColumns& columns = kPayerColumns[payer_kind];
  return Sprintf(
      "UPDATE `%s`.`club_stat` SET `%s` = `%s` + %d,`%s` = `%s` + %d WHERE `club_id` = %d  AND "
      "`date` = CURDATE();",
      app_db.c_str(), columns.rooms, columns.rooms, 1, columns.cards, columns.cards, cards,
      club_id);
}

std::string RoomLogFinishedStatement(const std::string& play_log_db, int64_t desk_guid,
                                     int room_id) {
  if (!IsSqlIdentifier(play_log_db)) {
    FLOG_AS(ERROR, "RoomStat") << "no room_log record, play_log_db:" << play_log_db
                               << ",desk_guid:" << desk_guid << ",roomid:" << room_id;
    return "";
  }
  // The cast makes the argument match %lld on platforms where int64_t is a plain long.
  return Sprintf("UPDATE `%s`.`room_log` Set `status` = 2 where `desk_guid`=%lld and `roomid`=%d;",
                 play_log_db.c_str(), static_cast<long long>(desk_guid), room_id);
}
