// The lottery room's records, handed to the logger service as SQL text: the desk (room_log),
// each round (game_log, lottery_player_log, lottery_player_game_log, lottery_game_stat_log) and
// the banker's and fee lines of settlement (gold_log). They name the databases of the
// configuration; every quoted text is escaped. Zero amounts are not written.

#include <set>
#include <string>
#include <vector>

#include "Common/Tracer.h"
#include "Common/helper.h"
#include "Common/trans.h"
#include "lottery/LotteryMgr.h"
#include "lottery/LotteryRoom.h"
#include "src/money/KnownFunds.h"
#include "src/PlayerCountries.h"
#include "src/RecordParts.h"

namespace {

// "`db`.`table`", or "`table`" (the logger's own database) when no database is configured.
std::string Table(const std::string& db, const char* table) {
  return db.empty() ? Sprintf("`%s`", table) : Sprintf("`%s`.`%s`", db.c_str(), table);
}

void Write(const std::string& sql) { Tracer::getInstance()->WriteLog(sql); }

// The ten hand types a record lists.
constexpr int kFirstType = proto_lottery::HighCard;
// The loops below step through the types by adding one, so the enum values from the first to the
// last must stay consecutive.
constexpr int kLastType = proto_lottery::RoyalFlush;
// Tied to bet_info1, bet_info2 and bet_info3 of the record: a further window would need a list of
// its own there, and the sums in LogRecord stop at this count too.
constexpr int kWindows = 3;

}  // namespace

std::string LotteryRoom::LogDB() const { return mgr_.GetCfg().game_log_db_; }
std::string LotteryRoom::GameDB() const { return mgr_.GetCfg().game_db_; }
std::string LotteryRoom::AppDB() const { return mgr_.GetCfg().app_log_db_; }

// Opens a new desk when the date differs from the one last logged, and otherwise returns with the
// desk and the round count untouched. A time of 0 means the manager's clock.
void LotteryRoom::LogRoom(time_t log_ts) {
  if (log_ts == 0) log_ts = mgr_.clock().WallNow();
  const std::string today = GetOnedayDate(log_ts);
  if (today == curr_date_) return;
  curr_date_ = today;
  create_time_ = log_ts;
  // The opening second fills the upper 32 bits and the room id the lower ones: second 1000 in room
  // 7 gives 1000 * 4294967296 + 7 = 4294967296007. Rooms opened in the same second thus still get
  // different desks.
  desk_id_ = (static_cast<int64_t>(static_cast<int32_t>(log_ts)) << 32) + room_id_;
  // Rounds are counted per desk; the records below name a round by desk_id_ and game_count_
  // together, so both change here in one go.
  game_count_ = 0;
  // The brief is kept after this insert: LogRecord and LogGame write it again into the rows of the
  // desk's rounds.
  log_room_brief_.Clear();
  log_room_brief_.set_m_deskid(room_id_);
  log_room_brief_.set_m_time(static_cast<int32_t>(log_ts));
  log_room_brief_.set_m_id(std::to_string(desk_id_));
  log_room_brief_.set_m_state(playtype_.m_comm().m_gameid());
  *log_room_brief_.mutable_m_play_type() = playtype_;
  Write(Sprintf("INSERT INTO %s (`desk_guid`, `roomid`, `room_name`, `creater_mid`, `club_id`, "
                "`game_id`, `data`) VALUES(%lld, %d, '%s', %d, %d, %d,'%s');",
                Table(LogDB(), "room_log").c_str(), static_cast<long long>(desk_id_), room_id_,
                EscapeString(playtype_.m_dezhou().m_room_name()).c_str(), 0, caff_id_,
                playtype_.m_comm().m_gameid(), ProtoToEscapeString(log_room_brief_).c_str()));
}

// Builds the round in log_record_, the banker's entry first and then one per bettor, and writes
// the player and statistics rows from it. The list must be empty on entry, because the bettors
// copy their cards from entry 0. Without a banker nothing is written, for the bettors either.
void LotteryRoom::LogRecord() {
  if (dealers_.empty()) return;
  const LotteryPlayerPtr& banker = dealers_.front();
  const int pay_type = playtype_.m_comm().m_paytype();
  std::map<int, PotInfo> rows;

  proto_lottery::CProtoGameRecord::GameRecord* dealer = log_record_.add_game_list();
  dealer->set_mid(banker->GetID());
  dealer->set_time(static_cast<int32_t>(game_time_));
  dealer->set_pay_type(pay_type);
  dealer->set_is_dealer(true);
  std::map<int, std::pair<fund_type, fund_type>> stats;  // type -> (stake, payout)
  fund_type dealer_sum;
  for (int type = kFirstType; type <= kLastType; ++type) {
    fund_type result, stake, payout;
    for (int round = 0; round < kWindows; ++round) {
      pots_.GetRows(round, rows, 0);
      auto row = rows.find(type);
      if (row == rows.end()) continue;
      // Seen from the banker, 100 staked on the winning type at odds 15 gives a result of -150 and
      // a payout of 250, as the payout includes the returned stake. The same 100 on a losing type
      // gives +100 and no payout.
      if (type == current_card_type_) {
        // The row sums the window's stakes and carries one bettor's odds, which is right only
        // because a window books a type at the same odds for everybody.
        fund_type pay = WinOf(row->second.bet_score, row->second.odds);
        result -= pay;
        payout += pay + row->second.bet_score;
      } else {
        result += row->second.bet_score;
      }
      stake += row->second.bet_score;
    }
    // Added even when nobody bet on the type, so that a position in wins stands for the same type
    // in each entry.
    dealer->add_wins(result.str(1));
    dealer_sum += result;
    // Types without a stake stay out of the statistics, while a losing type with one is kept with
    // a payout of zero.
    if (stake > 0) stats[type] = {stake, payout};
  }
  dealer->set_sum_win(dealer_sum.str(1));
  dealer->set_cardtype(current_card_type_);
  for (const CardPtr& card : cards_) {
    proto_lottery::SubCard* sub = dealer->add_cards();
    sub->set_card(card->getName());
    bool used = false;
    for (const CardPtr& v : valid_cards_) {
      // Compared by face and suit, so the match does not depend on both lists sharing the same
      // card objects.
      used = used || (v->getFace() == card->getFace() && v->getSuit() == card->getSuit());
    }
    sub->set_used(used);
  }

  for (const auto& [mid, player] : bet_players_) {
    proto_lottery::CProtoGameRecord::GameRecord* entry = log_record_.add_game_list();
    entry->set_mid(mid);
    entry->set_time(static_cast<int32_t>(game_time_));
    entry->set_pay_type(pay_type);
    entry->set_is_dealer(false);
    *entry->mutable_cards() = log_record_.game_list(0).cards();
    entry->set_cardtype(current_card_type_);
    fund_type sum;
    for (int type = kFirstType; type <= kLastType; ++type) {
      fund_type result, stake, payout;
      for (int round = 0; round < kWindows; ++round) {
        // The same sums with the sign turned, as this is the bettor's side: a win adds, a lost
        // stake subtracts.
        pots_.GetRows(round, rows, mid);
        auto row = rows.find(type);
        if (row == rows.end()) continue;
        if (type == current_card_type_) {
          fund_type win = WinOf(row->second.bet_score, row->second.odds);
          result += win;
          payout += win + row->second.bet_score;
        } else {
          result -= row->second.bet_score;
        }
        stake += row->second.bet_score;
      }
      entry->add_wins(result.str(1));
      sum += result;
      // Written at once, type by type, ahead of the round's own rows further down.
      LogCardTypePay(mid, type, stake, payout);
    }
    // The fee comes off the sum only, not off the wins: results of +150 and -50 with a fee of 5
    // give 95. GetFee holds the last settlement's fee, so this round must be settled before it is
    // recorded.
    entry->set_sum_win((sum - player->GetFee()).str(1));
    // Each window lists the types in order whether or not he bet on them, so a reader can go by
    // position.
    for (int round = 0; round < kWindows; ++round) {
      pots_.GetRows(round, rows, mid);
      for (int type = kFirstType; type <= kLastType; ++type) {
        proto_lottery::CProtoGameRecord::SubBetDesc* desc =
            round == 0 ? entry->add_bet_info1()
                       : round == 1 ? entry->add_bet_info2() : entry->add_bet_info3();
        // A window the round never reached lists its types with nothing offered.
        desc->set_bet(Trans::FTOS(0));
        desc->set_odds(GetOddsString(0, 10));
        desc->set_card_type(type);
        desc->set_pay_for(Trans::FTOS(0));
        // The size check keeps windows that were not reached from being indexed. The offered odds
        // go in first, and a booked bet replaces them below with the odds it was made at.
        if (static_cast<size_t>(round) < round_odds_.size()) {
          auto offered = round_odds_[round].find(type);
          desc->set_odds(GetOddsString(offered == round_odds_[round].end() ? 0 : offered->second,
                                       10));
        }
        auto row = rows.find(type);
        // Leaves the offered odds beside a bet and a payout of zero.
        if (row == rows.end()) continue;
        desc->set_bet(row->second.bet_score.str(1));
        desc->set_odds(GetOddsString(row->second.odds, 10));
        if (type == current_card_type_) {
          // What he gets back in all, stake included: 100 at odds 15 shows 250.
          desc->set_pay_for(
              (WinOf(row->second.bet_score, row->second.odds) + row->second.bet_score).str(1));
        }
      }
    }
  }

  // Every row carries the whole round, which grows with its bettors: a row too long for one
  // packet goes out in parts.
  LongRecord row;
  row.table = Table(LogDB(), "lottery_player_log");
  // Serialized only now that the last entry is in, since each player's row carries the whole
  // round.
  row.values = {{"brief", ProtoToEscapeString(log_room_brief_)},
                {"data", ProtoToEscapeString(log_record_)}};
  for (const auto& entry : log_record_.game_list()) {
    LotteryPlayerPtr player = FindPlayer(entry.mid());
    // Personas get no row of their own, though a persona banker is still inside the data of the
    // others' rows.
    if (player == nullptr || !player->IsReal()) continue;
    // Names the row by desk, round and player, the same three values the insert below stores.
    row.row = Sprintf("`desk_guid` = %lld AND `game_count` = %d AND `mid` = %d",
                      static_cast<long long>(desk_id_), game_count_, entry.mid());
    // The blobs come in the order of row.values, here brief and then data, so the two lists must
    // change together. The captures are references to `entry` and `row`, so the statement may run
    // only while this iteration lasts. The score is parsed back from sum_win, so the column
    // matches the record's text.
    row.statement = [&](const std::vector<std::string>& blobs) {
      return Sprintf("insert into %s(`mid`, `room_id`, `desk_guid`, `game_count`, `score`, "
                     "`game_id`, `club_id`, `brief`, `data`) values(%d, %d, %lld, %d, %.1lf, %d, "
                     "%d, '%s', '%s');",
                     row.table.c_str(), entry.mid(), room_id_, static_cast<long long>(desk_id_),
                     game_count_, fund_type(Trans::STOF(entry.sum_win())).GetValue(),
                     playtype_.m_comm().m_gameid(), caff_id_, blobs[0].c_str(), blobs[1].c_str());
    };
    WriteRecord(row);
  }
  for (const auto& [type, amounts] : stats) {
    Write(Sprintf("insert into %s(`room_id`,`desk_guid`,`game_count`,`card_type`,`bet`,`pay`) "
                  "values(%d, %lld, %d, %d, %.1lf, %.1lf);",
                  Table(LogDB(), "lottery_game_stat_log").c_str(), room_id_,
                  static_cast<long long>(desk_id_), game_count_, type,
                  amounts.first.GetValue(), amounts.second.GetValue()));
  }
}

// Writes the round as one row from log_record_, so LogRecord has to fill that first. In this table
// `game_id` holds the round number and `game_type` the id of the game.
void LotteryRoom::LogGame() {
  LongRecord game;
  game.table = Table(LogDB(), "game_log");
  game.row = Sprintf("`desk_guid` = %lld AND `game_id` = %d", static_cast<long long>(desk_id_),
                     game_count_);
  // Data comes before brief here, the reverse of LogRecord; the two blobs in the statement follow
  // this order.
  game.values = {{"data", ProtoToEscapeString(log_record_)},
                 {"brief", ProtoToEscapeString(log_room_brief_)}};
  game.statement = [&](const std::vector<std::string>& blobs) {
    return Sprintf("INSERT INTO %s (`desk_guid`, `game_type`, `game_id`, `room_id`, `data`, "
                   "`brief`) VALUES(%lld, %d, %d, %d, '%s', '%s');",
                   game.table.c_str(), static_cast<long long>(desk_id_),
                   playtype_.m_comm().m_gameid(), game_count_, room_id_, blobs[0].c_str(),
                   blobs[1].c_str());
  };
  WriteRecord(game);
}

// `pay` includes the returned stake, so a lost bet is written with 0; only a type he did not bet
// on is skipped.
void LotteryRoom::LogCardTypePay(int mid, int card_type, fund_type bet, fund_type pay) {
  if (bet == 0) return;
  Write(Sprintf("insert into %s(`mid`,`desk_guid`,`game_count`,`card_type`,`bet`,`pay`) "
                "values(%d, %lld, %d, %d, %.1lf, %.1lf);",
                Table(LogDB(), "lottery_player_game_log").c_str(), mid,
                static_cast<long long>(desk_id_), game_count_, card_type, bet.GetValue(),
                pay.GetValue()));
}

// The values are copied into locals so that the statement captures them and not the room: whenever
// it runs, it names this round even if game_count_ has moved on.
void LotteryRoom::LogServiceFee(const LotteryPlayerPtr& player, fund_type fee, int bettor) {
  if (fee == 0) return;
  const std::string table = Table(AppDB(), "gold_log");
  // A persona's line is booked under mid 0, not under its own id.
  const int mid = player->IsReal() ? player->GetID() : 0;
  // A fee of either sign is written as a cost: 5 and -5 both become -5.
  const fund_type change = fee > 0 ? -fee : fee;
  const int count = game_count_;
  const int game_id = playtype_.m_comm().m_gameid();
  const int club = caff_id_;
  const std::string room = std::to_string(room_id_);
  const std::string agent = std::to_string(player->get_agent_id());
  const std::string rate = player->get_agent_profit_rate();
  WriteGoldLine(player, bettor, [=](fund_type held, const std::string& country) {
    return Sprintf("insert into %s(`club_id`, `mid`, `change`, `after_gold`, `type`, "
                   "`game_count`, `game_id`, `param`, `param2`, `rate`, `country`) values(%d, "
                   "%d, %.1lf, %.1lf, %d, %d, %d, '%s', '%s', '%s', '%s');",
                   table.c_str(), club, mid, change.GetValue(), held.GetValue(),
                   Tracer::emRecordCost, count, game_id, room.c_str(), agent.c_str(),
                   rate.c_str(), EscapeString(country).c_str());
  });
}

void LotteryRoom::LogDealerPay(int mid, fund_type pay) {
  LogDealerGold(mid, pay, Tracer::emLotterySysPay);
}

void LotteryRoom::LogDealerWin(int mid, fund_type win) {
  LogDealerGold(mid, win, Tracer::emLotterySysGain);
}

// The amount is written with the sign it came with, so the caller has to give a payment its minus.
// `param2` names the bettor on the other side of the line, while `mid` is the banker, or 0 for a
// persona.
void LotteryRoom::LogDealerGold(int mid, fund_type amount, int type) {
  if (amount == 0 || dealers_.empty()) return;
  const LotteryPlayerPtr& banker = dealers_.front();
  const std::string table = Table(AppDB(), "gold_log");
  const int banker_mid = banker->IsReal() ? banker->GetID() : 0;
  const int count = game_count_;
  const int game_id = playtype_.m_comm().m_gameid();
  const int club = caff_id_;
  const std::string room = std::to_string(room_id_);
  // `held` and the country are left open as arguments, because WriteGoldLine finds them out before
  // it asks for the text.
  WriteGoldLine(banker, mid, [=](fund_type held, const std::string& country) {
    return Sprintf("insert into %s(`club_id`, `mid`, `change`, `after_gold`, `type`, "
                   "`game_count`, `game_id`, `param`, `param2`, `country`) values(%d, %d, "
                   "%.1lf, %.1lf, %d, %d, %d, '%s', '%s', '%s');",
                   table.c_str(), club, banker_mid, amount.GetValue(), held.GetValue(), type,
                   count, game_id, room.c_str(), std::to_string(mid).c_str(),
                   EscapeString(country).c_str());
  });
}

// Finds out the fund first and the country second, then has `statement` build the text and sends
// it. The country is looked up for the bettor, even when the line belongs to the banker.
void LotteryRoom::WriteGoldLine(
    const LotteryPlayerPtr& player, int bettor,
    std::function<std::string(fund_type held, const std::string& country)> statement) {
  // A real banker's chips are the cover parked for his round besides what his fund holds.
  const fund_type parked = ParkedCover(player);
  auto send = [bettor, statement, parked](fund_type fund) {
    PlayerCountries::Send(bettor, [held = parked + fund, statement](const std::string& country) {
      return statement(held, country);
    });
  };
  if (player->IsReal()) {
    // A real player's fund is handed to `send` as a callback, which therefore owns copies of what
    // it needs and holds no reference to this call's arguments.
    KnownFunds::Record(player->GetID(), caff_id_, send);
  } else {
    // A persona's chips are already in memory, so they are passed on without asking for a fund.
    send(player->GetChip(false));
  }
}
