// The lottery service's profile card (5233 -> 5234): a player's name, image and gold, the
// asker's remarks on him, whether the card is hidden, and, unless it is hidden from the asker,
// the player's lottery rounds of the last seven days.

#include <exception>

#include "Common/GwConnector.h"
#include "Common/dezhou.pb.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "lottery/LotteryMgr.h"
#include "src/RefusalLine.h"

namespace {

constexpr int kHideSeconds = 86400;  // a card stays hidden a day
constexpr int kHideCost = 2000;      // what hiding it again costs once that day is over

}  // namespace

// Answers the asker `mid` about `dst_mid`. A failed query, a row count other than one or an
// exception while reading ends without a reply, so a half-filled card is not sent.
void LotteryMgr::OnPlayerInfo(int mid, int dst_mid) {
  // The asker's id is matched in the join condition, not in the where clause, so a player he has
  // no remark on still yields a row.
  const std::string sql = Sprintf(
      "select `Sex`, `Nike`, `HeadImageUrl`, `NumsCard2`,TIMESTAMPDIFF(SECOND,`hide_time`,NOW()) "
      "hide_time_t, `hide_open`,`user_mark`.`remark`, `user_mark`.`playmark` from `user` left "
      "join `user_mark` on `user`.`Id` = `user_mark`.`dst_mid` and `user_mark`.`dst_mid`=%d and "
      "`user_mark`.`src_mid`=%d where `Id` =%d;",
      dst_mid, mid, dst_mid);
  std::shared_ptr<IQueryResult> rows = db_->Query(sql);
  if (rows == nullptr) {
    FLOG(ERROR) << "LoadPlayerInfo ERROR! sql:" << sql;
    return;
  }
  if (rows->RowCount() != 1) {
    REFUSAL_LOG(mid) << "LoadPlayerInfo ERROR! sql:" << sql;  // a profile of nobody
    return;
  }
  proto_dezhou::CProtoRspPlayerInfo reply;
  try {
    reply.set_gender(static_cast<int>(rows->GetItemLong(0, "Sex")));
    reply.set_nickname(rows->GetItemString(0, "Nike"));
    reply.set_img_url(rows->GetItemString(0, "HeadImageUrl"));
    reply.set_mid(dst_mid);
    reply.set_gold(fund_type(static_cast<double>(rows->GetItemLong(0, "NumsCard2"))).str(0));
    reply.set_remarks(rows->GetItemString(0, "remark"));
    reply.set_playmark(rows->GetItemString(0, "playmark"));
    // The age is computed by the database's own clock, so this host's clock has no part in it.
    const long hidden_for = rows->GetItemLong(0, "hide_time_t");
    // Hidden 3600 seconds ago gives 82800 seconds left and a cost of 0; 90000 seconds ago is past
    // the day, so the card shows again and the cost is 2000.
    const bool in_hiding = hidden_for < kHideSeconds;
    // Both conditions are needed: hide_open may still be 1 after the day has run out.
    const bool hidden = in_hiding && rows->GetItemLong(0, "hide_open") == 1;
    reply.set_hide(hidden);
    if (in_hiding && mid == dst_mid) reply.set_hide_time(static_cast<int>(kHideSeconds - hidden_for));
    // The cost depends on the day alone, not on hide_open, so within it the cost is 0 even while
    // the card is shown.
    reply.set_hide_cost(in_hiding ? 0 : kHideCost);
    if (mid == dst_mid || !hidden) {
      const std::string log_db = cfg_.game_log_db_;
      const std::string table = log_db.empty() ? std::string("`lottery_player_log`")
                                               : "`" + log_db + "`.`lottery_player_log`";
      // The inner grouping leaves one row per desk and round, so repeated log rows count once.
      // Three rounds at one desk and two at another give join_rooms 2 and join_games 5. A
      // difference of -6 or more covers today and the six calendar days before it.
      const std::string stat_sql = Sprintf(
          "select count(DISTINCT desk_guid) as join_rooms, ifnull(sum(score),0) as win_chips, "
          "count(*) as join_games from (select desk_guid, score from %s where mid = %d and "
          "DATEDIFF(`log_time`,CURRENT_DATE) >= -6 GROUP BY desk_guid, game_count)temp;",
          table.c_str(), dst_mid);
      proto::CProtoRspPlayerStat* stat = reply.mutable_stat();
      fund_type win_chips;
      std::shared_ptr<IQueryResult> stats = db_->Query(stat_sql);
      // Failed statistics do not cost the asker the card: the counts go out as zero and the error
      // is logged.
      if (stats != nullptr && stats->RowCount() > 0) {
        stat->set_room_count(static_cast<int>(stats->GetItemLong(0, "join_rooms")));
        win_chips = stats->GetItemDouble(0, "win_chips");
        stat->set_game_count(static_cast<int>(stats->GetItemLong(0, "join_games")));
      } else {
        stat->set_room_count(0);
        stat->set_game_count(0);
        FLOG(ERROR) << "sql:" << stat_sql;
      }
      stat->set_total_score(win_chips.str(1));
      // These fields have no source in the lottery log and are set to zero. The braced list must
      // deduce one pointer type, so only setters with the same signature can join it.
      for (auto set : {&proto::CProtoRspPlayerStat::set_allin_count,
                       &proto::CProtoRspPlayerStat::set_bet_rate,
                       &proto::CProtoRspPlayerStat::set_preflop_rate,
                       &proto::CProtoRspPlayerStat::set_all_rate,
                       &proto::CProtoRspPlayerStat::set_three_bet_rate,
                       &proto::CProtoRspPlayerStat::set_showcard_rate,
                       &proto::CProtoRspPlayerStat::set_bet_win_rate,
                       &proto::CProtoRspPlayerStat::set_extreme_rate,
                       &proto::CProtoRspPlayerStat::set_showcard_win_rate}) {
        (stat->*set)(0);
      }
    }
  } catch (const std::exception& e) {
    FLOG(ERROR) << "LoadPlayerInfo ERROR! sql:" << sql << ",error:" << e.what();
    return;
  }
  GwConnector::getInstance()->SendToClient(mid, proto_dezhou::RspPlayerInfo, &reply);
}
