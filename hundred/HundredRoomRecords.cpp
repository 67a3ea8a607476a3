// The round's records in the play-log database (the members' and banker's rows, the room's
// row, the round's row) and the two histories players ask for: the areas' results of the
// last rounds (5820) and the jackpot awards of the last 30 days (5824). The records of a
// round's money wait with the round until that money is known moved (BookRecord).

#include <iomanip>
#include <memory>
#include <sstream>
#include <utility>

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "hundred/HundredMaps.h"
#include "hundred/HundredRoom.h"

namespace {

// Composes a round's SQL statements from the room's live state and answers history requests from
// data the room keeps in memory. Statements that tell of moved money are handed to the round's
// shared record holder as closures; the room and game rows go straight to the Tracer. The members'
// and banker's rows read player_win_money and dealer_win_lose_money, so the result notices, which
// complete both, have to run first. The areas' history is sent from win_lose_history, while the
// jackpot awards are queried into a cache and sent in pages.
constexpr int kPrizePageSize = 50;
constexpr int kPrizePages = 10;  // the most a history reply holds

}  // namespace

// Both records are composed now and only written when the closure runs, which can be after the
// pool level has moved on. With before 1000 and change -200, both show 800 afterwards, whatever
// the pool holds by then.
HundredRoundRecords::Record HundredRoom::PoolRecords(decimal_double change, decimal_double before,
                                                     int type, int action) {
  const HundredRoundRecords::Record row = RecordOf(0, change, before, before + change, type);
  const std::string step = PlayerLogStatement(0, action, "", change, before + change);
  return [row, step] {
    row();
    Tracer::getInstance()->WriteLog(step);
  };
}

// The record joins the holder of the current round. SettleRound puts a fresh holder in
// round_records_ before it books anything, so records of an earlier round still waiting stay with
// their own holder.
void HundredRoom::BookRecord(std::function<void()> record) {
  round_records_->Add(std::move(record));
}

// Gives a holder that starts out settled, the state SettleRound gives its own once the pools'
// payment is known.
std::shared_ptr<HundredRoundRecords> HundredRoom::MadeRecords() {
  auto records = std::make_shared<HundredRoundRecords>();
  records->Settle(true);
  return records;
}

const std::string& HundredRoom::PlayLogDb() {
  return PlayTypeCfgReader::getInstance()->GetPlayLogDbByType(roomcfg_.type_id_);
}

// log_room_brief_ is one message reused by both callers. Clearing it first matters: without it the
// bases and room type set for the players' rows would leak into the room's row, which is filled
// without them.
void HundredRoom::FillRoomBrief(bool with_bases) {
  log_room_brief_.Clear();
  log_room_brief_.set_m_deskid(GetID());
  log_room_brief_.set_m_time(static_cast<int32_t>(Now()));
  log_room_brief_.set_game_count(game_count_);
  log_room_brief_.set_m_id(std::to_string(GetDeskID()));
  log_room_brief_.set_m_state(roomcfg_.type_id_);
  *log_room_brief_.mutable_m_play_type() = m_pb_playtype_;
  log_room_brief_.set_m_creater_uid(GetCreaterUID());
  log_room_brief_.set_m_creater_name(GetCreaterName());
  if (GetClubID() > 0) log_room_brief_.set_club_name(GetClubName());
  if (with_bases) {
    log_room_brief_.set_m_max_base(GetMaxBaseSore());
    log_room_brief_.set_m_min_base(GetMinBaseScore());
    log_room_brief_.set_m_room_type(gold_type_);
  }
}

// Every area is listed with its cards and total stake, but m_iplayerbet is set just where this mid
// has a stake. A mid without stakes, such as a banker who made none, still gets the full list of
// cards.
std::string HundredRoom::RoundDetail(int mid, decimal_double score) {
  proto::CSubHistoryRoundHundred detail;
  detail.set_m_iroommame(m_pb_playtype_.m_dezhou().m_room_name());
  detail.set_m_itime(static_cast<int32_t>(Now()));
  detail.set_m_imid(mid);
  detail.set_m_id(std::to_string(GetDeskID()));
  detail.set_m_game_count(game_count_);
  detail.set_m_winbet(Money(score));
  const auto stakes = player_bet_pos.find(mid);
  for (int no = emPos_Dealer; no <= AreaEnd(); ++no) {
    PokerData* seat = GetPokerData(no);
    if (seat == nullptr) continue;
    auto* post = detail.add_m_ipostinfo();
    post->set_m_ipost(no);
    post->set_m_irank(seat->m_data_hr.Ranking);
    post->set_m_iallbet(Money(seat->m_data_hr.bet_money));
    if (stakes != player_bet_pos.end() && stakes->second.count(no) != 0) {
      post->set_m_iplayerbet(Money(stakes->second.at(no)));
    }
    for (const CardPtr& card : seat->m_data_hr.holeCards) post->add_m_icards(card->getName());
  }
  return ProtoToEscapeString(detail);
}

// The score is what came back less the stake. A stake of 100 that wins returns 200; with a fee of
// 5 player_win_money holds 195, so the row says score 95 and fee 5. A stake that lost without a
// prize gives 0 - 100 = -100.
void HundredRoom::LogPlayerRoom() {
  FillRoomBrief(true);
  const std::string brief = ProtoToEscapeString(log_room_brief_);
  // Scores and fees go out in fixed notation with six decimals.
  auto row = [&](int mid, decimal_double score, decimal_double fee, const char* between) {
    std::ostringstream sql;
    // `between` closes the quoted brief and opens the quoted detail, so both spellings passed
    // below must keep their two quotes and the comma.
    sql << std::fixed << "INSERT INTO `" << PlayLogDb()
        << "`.`player_texas_hundred_log`(`desk_guid`, `mid`, `club_id`, `roomid`, "
           "`game_count`, `gameid`, `score`, `brief`, `data`, `room_type`, `fuwu_cost`) VALUE("
        << GetDeskID() << ", " << mid << ", " << GetClubID() << ", " << GetID() << ", "
        << game_count_ << ", " << kPlayType << ", " << score.GetValue() << ", '" << brief
        << between << RoundDetail(mid, score) << "', " << gold_type_ << ", " << fee.GetValue()
        << ");";
    // The statement is captured as finished text, because the round count and the shared brief may
    // have changed by the time the record is written.
    BookRecord([statement = sql.str()] { Tracer::getInstance()->WriteLog(statement); });
  };
  for (const auto& [uid, member] : all_players_) {
    const int mid = static_cast<int>(uid);
    if (player_bet.count(mid) == 0) continue;
    row(mid, ValueOr0(player_win_money, mid) - player_bet[mid], ValueOr0(player_max_cost, mid),
        "', '");
  }
  // The banker can win a jackpot prize in a round nobody staked on, so prizes alone are enough for
  // his row. His score already contains that prize, added in GameOverDealerInfo.
  if (!player_bet.empty() || !player_prize_pos.empty()) {
    row(DealerInfo.Playerid, dealer_win_lose_money, ValueOr0(player_max_cost, DealerInfo.Playerid),
        "' ,'");
  }
}

// The row waits for no payment and is written at once. It depends on player_bet, so a caller that
// empties the stakes has to call this first.
void HundredRoom::LogRoomBrief() {
  if (player_bet.empty()) return;
  FillRoomBrief(false);
  const std::string data = ProtoToEscapeString(log_room_brief_);
  const std::string room_name = EscapeString(m_pb_playtype_.m_dezhou().m_room_name());
  std::ostringstream sql;
  // REPLACE overwrites a row with the same key, so the room can be logged again after later rounds
  // without a duplicate key error.
  sql << "REPLACE INTO `" << PlayLogDb()
      << "`.`room_log`(`desk_guid`, `room_name`, `roomid`, `data`, `creater_mid`, `club_id`, "
         "`player_max`, `game_id`, `status`)  VALUE("
      << GetDeskID() << ",'" << room_name << "'," << GetID() << ",'" << data << "',"
      << GetCreaterUID() << "," << GetClubID() << "," << roomcfg_.maxplayer << ","
      << GetCommPlayType()->m_gameid() << "," << (game_count_ > 0 ? 1 : 0) << ");";
  Tracer::getInstance()->WriteLog(sql.str());
}

void HundredRoom::LogGame(int /*iDealer*/) {
  if (player_bet.empty() && player_prize_pos.empty()) return;
  log_game_brief_.Clear();
  // A system banker is not counted among the members, so he is added here: 5 members and a system
  // banker give 6.
  log_game_brief_.set_player_count(static_cast<int32_t>(all_players_.size()) +
                                   (dealer_ == emDlt_SysDealer ? 1 : 0));
  log_game_brief_.set_create_name(GetCreaterName());
  log_game_brief_.set_max_player(roomcfg_.maxplayer);
  log_game_brief_.set_room_name(m_pb_playtype_.m_dezhou().m_room_name());
  if (GetClubID() > 0) log_game_brief_.set_club_name(GetClubName());
  for (int no = emPos_Dealer; no <= AreaEnd(); ++no) {
    PokerData* seat = GetPokerData(no);
    if (seat == nullptr) continue;
    auto* item = log_game_brief_.add_items();
    // The items describe areas, not people, so mid and score stay 0 and just the ranking and cards
    // carry information.
    item->set_mid(0);
    item->set_score(Money(0));
    item->mutable_m_pkinfo()->set_m_irank(seat->m_data_hr.Ranking);
    for (const CardPtr& card : seat->m_data_hr.holeCards) {
      auto* held = item->mutable_m_pkinfo()->add_m_holdcard();
      held->set_m_card(card->getName());
      held->set_m_used(true);
    }
  }
  // The stakers come in ascending mid order and the banker last: stakes of 12 and 7 with banker 3
  // give "7|12|3|".
  std::string mids;
  for (const auto& [mid, stake] : player_bet) mids += std::to_string(mid) + "|";
  mids += std::to_string(DealerInfo.Playerid) + "|";
  const std::string brief = ProtoToEscapeString(log_game_brief_);
  // The column names mislead: `game_id` receives the round count and `game_type` the play type's
  // game id. The arguments must match the format in order and width, hence the cast of the desk id
  // for %lld.
  Tracer::getInstance()->WriteLog(Sprintf(
      "INSERT INTO `%s`.`game_log`(`desk_guid`, `game_id`, `brief`, `mids`, `game_type`, "
      "`room_id`, `time_len`, `creater_mid`) VALUE(%lld, %d, '%s', '%s', %d, %d, %d, %d);",
      PlayLogDb().c_str(), static_cast<long long>(GetDeskID()), game_count_, brief.c_str(),
      mids.c_str(), GetCommPlayType()->m_gameid(), GetID(),
      static_cast<int>(Now() - game_start_time_), GetCreaterUID()));
}

// Rounds go out newest first, the order in which PacketShowCards stores them. A state of 1 becomes
// true and -1 false; the banker's own position is among the items.
void HundredRoom::OnReqHistoryList(PlayerInterface* player) {
  proto_hundred::CProtoRspHistoryList msg;
  for (const auto& round : win_lose_history) {
    auto* entry = msg.add_m_historyinfo();
    entry->set_m_logid(0);
    for (const auto& [position, state] : round) {
      auto* item = entry->add_m_loginfo();
      item->set_m_iposition(position);
      item->set_m_istatus(state == 1);
    }
  }
  player->SendProto(proto_hundred::RspHistoryList, &msg);
}

// False means the query failed, while an empty table is a success and is cached like any other
// list. The cache is valid for one pair of round count and desk, so awards logged after the load
// show up from the next round on.
bool HundredRoom::LoadPrizeHistory() {
  // One query a round at most: the rows are kept until the next round starts.
  if (prize_history_round_ == game_count_ && prize_history_desk_ == GetDeskID()) return true;
  // DATEDIFF compares calendar days, so the whole 30th day back is included. The limit is 50 * 10
  // = 500 rows, and the newest are kept when there are more.
  const std::string sql = Sprintf(
      "SELECT `mid`, `prize_ranking`, `prize_reward`, `prize_name`, `log_time` from "
      "`%s`.`texas_hundred_prize_log` where `room_type` = %d and DATEDIFF(now(), `log_time`) "
      "<=30 ORDER BY `log_time` DESC LIMIT %d;",
      PlayLogDb().c_str(), gold_type_, kPrizePageSize * kPrizePages);
  auto rows = DataLayer::getInstance()->Query(sql);
  if (rows == nullptr) {
    FLOG(ERROR) << "jackpot history not read, sql:" << sql;
    return false;
  }
  prize_history_.clear();
  for (int i = 0; i < static_cast<int>(rows->RowCount()); ++i) {
    proto_hundred::CProtoRspPrizeHistoryList::CProtoItem item;
    item.set_m_iprizewinner(static_cast<int32_t>(rows->GetItemLong(i, "mid")));
    item.set_m_iprizeranking(static_cast<int32_t>(rows->GetItemLong(i, "prize_ranking")));
    item.set_m_iprizeaward(Money(decimal_double(rows->GetItemDouble(i, "prize_reward"))));
    item.set_m_iprizename(rows->GetItemString(i, "prize_name"));
    item.set_m_iprizetime(PrizeTimeText(rows->GetItemString(i, "log_time")));
    prize_history_.push_back(item);
  }
  // The keys are set after the list is complete. A failed query leaves them as they were, so the
  // next request tries again.
  prize_history_round_ = game_count_;
  prize_history_desk_ = GetDeskID();
  return true;
}

// Cuts the year off: "YYYY-MM-DD hh:mm:ss" becomes "MM-DD hh:mm:ss". A text without a dash is
// returned unchanged.
std::string HundredRoom::PrizeTimeText(const std::string& log_time) {
  const size_t dash = log_time.find('-');
  return dash == std::string::npos ? log_time : log_time.substr(dash + 1);
}

// A failed load and an empty list both answer with page 0 of 0, so the request gets a reply in
// every case.
void HundredRoom::OnReqPrizeHistoryList(PlayerInterface* player) {
  proto_hundred::CProtoRspPrizeHistoryList msg;
  if (!LoadPrizeHistory()) {
    msg.set_m_curpage(0);
    msg.set_m_totalpages(0);
    player->SendProto(proto_hundred::RspPrizeHistoryList, &msg);
    return;
  }
  const int count = static_cast<int>(prize_history_.size());
  // Rounds up: 120 awards give (120 + 49) / 50 = 3 pages of 50, 50 and 20, and 100 awards give
  // exactly 2.
  const int pages = (count + kPrizePageSize - 1) / kPrizePageSize;
  int page = 0;
  for (int i = 0; i < count; ++i) {
    *msg.add_m_listinfo() = prize_history_[i];
    // A page is sent when it is full or the list ends. If both happen on the same row the
    // condition still holds once, so no empty page follows; Clear then empties the message for the
    // next page.
    if (msg.m_listinfo_size() == kPrizePageSize || i == count - 1) {
      msg.set_m_curpage(++page);
      msg.set_m_totalpages(pages);
      player->SendProto(proto_hundred::RspPrizeHistoryList, &msg);
      msg.Clear();
    }
  }
  if (count == 0) {
    msg.set_m_curpage(0);
    msg.set_m_totalpages(0);
    player->SendProto(proto_hundred::RspPrizeHistoryList, &msg);
  }
}
