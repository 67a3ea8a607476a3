// What the room remembers of its hands and players: the replay steps of the running hand, the
// players' results in their statistics and money records, the play-log rows of the room, the
// hands, the players and the gifts, and the final report.

#include <string>
#include <vector>

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/trans.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/money/FundRecords.h"
#include "src/PlayLogRecords.h"
#include "src/Player.h"

namespace {

// Steps are gathered while a hand runs and turned into stored records when it is over. LogAction
// and LogTextAction append to two separate logs, which LogGame later joins with a per-player brief
// into the hand's log statements. StatData handles the money side: it stores what each seated
// player holds, adds the result to his session total and writes his gold or card record. Both read
// win_chips_ and final_score_ from the seats, so the hand must be settled before they run.
constexpr int kGameWinType = 15;  // a hand's result in the money records
constexpr int kScoopPoints = 3;
// Task values reported to the hall.
constexpr int kTaskHandWon = 3;
constexpr int kTaskFeePaid = 5;

void Write(const std::string& sql) {
  if (!sql.empty()) Tracer::getInstance()->WriteLog(sql);
}

}  // namespace

// The database is chosen by game type alone, not by room or club.
const std::string& BigPineaRoom::PlayLogDb() const {
  return PlayTypeCfgReader::getInstance()->GetPlayLogDbByType(kPlayType);
}

// Appends one step to the replay. The three pointers are optional payloads: at most one is copied,
// the one that matches the action, and a matching action with a null pointer still leaves a step
// without payload.
void BigPineaRoom::LogAction(int action, int seatid,
                             const proto_bigpinea::CProtoRspShowCardBP* showcard,
                             const proto_bigpinea::CProtoAccountGuideCalBP* text,
                             const proto_bigpinea::CProtoCardBP* hand_cards) {
  proto_bigpinea::CProtoStepsInfoBP* step = log_game_detail_bp_.add_m_oper();
  Seat* seat = table_->At(seatid);
  // A step for an empty or invalid seat is kept, but carries no player id or nickname.
  if (seat != nullptr && NewIsValidSeat(seat)) {
    PlayerInterface* player = seat->data_->player_;
    step->set_m_mid(static_cast<int>(player->GetUID()));
    step->set_m_nike(player->GetLoginData().nickname());
  }
  step->set_m_seatidx(seatid);
  step->set_m_opttype(action);
  step->set_m_currentround(m_iCurrentRound);
  if (action == proto_bigpinea::CProtoStepsInfoBP::emPushCard && hand_cards != nullptr) {
    *step->mutable_m_handcards() = *hand_cards;
  } else if (action == proto_bigpinea::CProtoStepsInfoBP::emPlaceCard && showcard != nullptr) {
    *step->mutable_m_startcards() = *showcard;
  } else if (action == proto_bigpinea::CProtoStepsInfoBP::emText && text != nullptr) {
    *step->mutable_m_text() = *text;
  }
}

// Goes to the text log, not to the replay that LogAction fills. The step is tied to no player: its
// seat index is 0, and a null text still adds a step.
void BigPineaRoom::LogTextAction(const proto_bigpinea::CProtoAccountGuideCalBP* text) {
  log_game_detail_text_bp_.set_m_pot(0);
  proto_bigpinea::CProtoStepsInfoBP* step = log_game_detail_text_bp_.add_m_oper();
  step->set_m_opttype(proto_bigpinea::CProtoStepsInfoBP::emText);
  step->set_m_seatidx(0);
  if (text != nullptr) *step->mutable_m_text() = *text;
}

void BigPineaRoom::StatData(bool /*fold*/) {
  // Each record claims the stack and a top-up granted during the hand, which the club fund has
  // paid already and the next hand adds; all are written together in one round trip.
  std::vector<AccountStore::TableFund> funds;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    MaJiangSeatData* data = it->data_.get();
    PlayerInterface* player = data->player_;
    const int mid = static_cast<int>(player->GetUID());
    // Only collected here; nothing is stored until the loop is done and the creator's record has
    // joined the list.
    funds.push_back(HoldingOf(*data));
    player->add_win_score(data->win_chips_);
    UpdatePlayerGameStat(player, false);
    // LogPlayerRoom later writes a player's session row once for each club he is listed under
    // here, so a player missing from this map gets no row.
    club_mid[player->get_from_club_id()].insert(mid);
    // A hand that breaks even does not count as won, whereas the fee task below goes to each valid
    // seat whenever has_cost is set, whatever the result.
    if (data->win_chips_ > fund_type(0)) sendAddTaskValue(mid, kTaskHandWon, 1);
    if (has_cost) sendAddTaskValue(mid, kTaskFeePaid, 1);
  }
  // Must come before StoreAll, so that the creator's record travels in the same write.
  CreatorOwedRecord(&funds);
  FundRecords::StoreAll(funds);
}

void BigPineaRoom::UpdatePlayerGameStat(PlayerInterface* player, bool /*fold*/) {
  MaJiangSeatData* data = GetSeatData(player->GetSeat());
  if (data == nullptr) return;
  std::string room = std::to_string(GetID());
  std::string club = std::to_string(GetClubID());
  // Fund rooms log exact amounts. The other branch cuts both amounts to whole cards, so a win of
  // 12.5 is logged as 12.
  if (gold_type_ == emGt_Fund) {
    player->insert_gold_log(data->win_chips_, GetClubID(), data->final_score_,
                            GetCommPlayType()->m_gameid(), game_count_, kGameWinType, room, club);
  } else {
    player->insert_card_log(static_cast<int>(data->win_chips_.GetValue()), GetClubID(),
                            static_cast<int>(data->final_score_.GetValue()), game_count_,
                            kGameWinType, room, club);
  }
}

void BigPineaRoom::FillRoadInfo(Seat* seat, const HandStrengthBp& hand, int dealer,
                                proto::CSubHistoryRoundRoadInfo* info) {
  MaJiangSeatData* data = seat->data_.get();
  PlayerInterface* player = data->player_;
  const DataOfBigPinea& bp = seat->poker_data_->m_data_bp;
  // The win is expressed in base scores: 30 won at a base score of 0.5 is written as 60.
  info->set_m_ibet(Trans::FTOS((data->win_chips_ / baseScore).GetValue()));
  info->set_m_ideal(seat->no_ == dealer);
  info->set_m_iscore(Trans::FTOS(data->win_chips_.GetValue()));
  info->set_m_iname(player->GetLoginData().nickname());
  info->set_m_iuserid(static_cast<int>(player->GetUID()));
  info->set_m_ibwinner(data->win_chips_ > fund_type(0));
  info->set_m_selfexplode(hand.IsSelfExplode());
  for (const CardPtr& card : hand.GetDiscardCards()) info->add_m_discardcards(card->getName());
  for (const auto& [opponent, all] : bp.set_all_win) {
    auto* scoop = info->add_m_allwinscore();
    scoop->set_m_seatno(opponent);
    // An entry of 1 against an opponent is reported as 3 points.
    scoop->set_m_score(all * kScoopPoints);
  }
  for (const auto& [id, road] : hand.GetRoads()) {
    auto* row = info->add_m_iroadinfo();
    row->set_m_roadid(id);
    row->set_m_ranking(road.getRanking());
    row->set_m_face(road.GetMaxFace());
    row->set_m_rankingscore(road.GetRankingScore());
    for (const CardPtr& card : road.GetRoadCards()) row->add_m_cards(card->getName());
    // A road without a total leaves m_roadscore unset, which differs from a written zero.
    auto total = bp.road_win_lose.find(id);
    if (total != bp.road_win_lose.end()) row->set_m_roadscore(total->second.str(1));
  }
}

// Builds the brief from the valid seats, completes the replay's user list and writes the hand's
// statements. The brief is cleared first because the member is reused from hand to hand; the two
// detail logs are not cleared here.
void BigPineaRoom::LogGame(int iDealer) {
  log_game_brief_.Clear();
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    MaJiangSeatData* data = it->data_.get();
    PlayerInterface* player = data->player_;
    const int mid = static_cast<int>(player->GetUID());
    const PlayerInterface::player_record_one& record = player->get_player_record_one();
    proto::CProtoGameBreif::CProtoItem* item = log_game_brief_.add_items();
    item->set_mid(mid);
    item->set_fuwu_cost(record.fuwu_cost.str(1));
    item->set_start_score(record.start_score.str(1));
    item->set_final_score(data->final_score_.str(1));
    item->set_base_score(record.base_score.str(1));
    item->set_bubi(record.bubi.str(1));
    item->set_score(data->win_chips_.str(1));
    item->set_pos(it->no_);
    // A seated player without a hand in seat_hs still gets his item with the scores, just no road
    // information.
    auto hand = seat_hs.find(it->no_);
    if (hand != seat_hs.end()) FillRoadInfo(*it, hand->second, iDealer, item->mutable_m_roadinfo());
    // The replay's user list was filled earlier; here the matching entry receives the stack as it
    // stands after the hand.
    for (auto& user : *log_game_detail_bp_.mutable_m_userinfo()) {
      if (user.m_userid() == mid) user.set_m_score(data->final_score_.str(1));
    }
  }
  log_game_brief_.set_create_name(GetCreaterName());
  log_game_brief_.set_club_name(GetClubName());
  // Counts the users in the replay, which need not equal the number of items added above.
  log_game_brief_.set_player_count(log_game_detail_bp_.m_userinfo_size());
  log_game_brief_.set_max_player(static_cast<int>(roomcfg_.maxplayer));
  log_game_brief_.set_room_name(room_options_->m_room_name());
  log_game_brief_.set_base_score(baseScore.str(1));

  HandLogRow row = HandLogRowOf(round_mids);
  // The row holds pointers to these members, not copies, so they must stay unchanged until the
  // statements have been built.
  row.text = &log_game_detail_text_bp_;
  row.replay = &log_game_detail_bp_;
  row.brief = &log_game_brief_;
  for (const std::string& sql : HandLogStatements(PlayLogDb(), row)) Write(sql);
}
