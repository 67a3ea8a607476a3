// The hold'em room's play-log records: the room row with its summary, the hand row with its
// summary, replay and text history, and one row per playing player and club. The statements are
// built by PlayLogRecords and handed to the logger; the room never reads them back.

#include <cstdlib>

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/Tracer.h"
#include "dezhou/DeZhouRoom.h"
#include "src/PlayLogRecords.h"
#include "src/Player.h"

namespace {

// An empty statement is dropped here, so the loops that write a list of statements need no test of
// their own.
void Write(const std::string& sql) {
  if (!sql.empty()) Tracer::getInstance()->WriteLog(sql);
}

// One summary entry of a player's hand: his cards and result.
using BriefItem = proto::CProtoGameBreif::CProtoItem;

// Cards are appended, so `pk` must come from a fresh entry; a second call on the same one would
// list the hand twice.
void AddBriefCards(const card_data_t& cards, proto::CSubHistoryRoundPK* pk) {
  pk->set_m_irank(cards.m_iRank);
  for (const card_data_t::SubItem& item : cards.holdcard_) {
    auto* card = pk->add_m_holdcard();
    card->set_m_card(item.card->getName());
    card->set_m_used(item.used_);
  }
  for (const card_data_t::SubItem& item : cards.centercard_) {
    auto* card = pk->add_m_centercard();
    card->set_m_card(item.card->getName());
    card->set_m_used(item.used_);
  }
}

void AddBriefRecord(const PlayerInterface::player_record_one& record, BriefItem* item) {
  item->set_fuwu_cost(record.fuwu_cost.str(1));
  item->set_start_score(record.start_score.str(1));
  item->set_base_score(record.base_score.str(1));
  item->set_bubi(record.bubi.str(1));
  item->set_small_blind(record.small_blind.str(1));
  item->set_big_blind(record.big_blind.str(1));
  // Both insurance entries are added even when their amounts are zero, so an entry's position
  // tells which of the two record slots it came from.
  for (int i = 0; i < 2; ++i) {
    auto* insure = item->add_m_inusre();
    insure->set_buy_insure(record.buy_insure[i].str(1));
    insure->set_inusre(record.inusre[i].str(1));
  }
  // The item's own insurance fields stay 0; the amounts stand in the two entries above.
  item->set_buy_insure(0);
  item->set_inusre(0);
}

}  // namespace

std::string DeZhouRoom::PlayLogDb() {
  return PlayTypeCfgReader::getInstance()->GetPlayLogDbByType(PlayType());
}

// Rebuilds the summary from nothing on each call: first the players still in the room, then those
// kept in `cache_seat`. GmDismiss calls this before it pays back and releases the seats, because
// the stakes of a cut hand are read from the seats here.
void DeZhouRoom::LogRoomBrief() {
  log_room_brief_.Clear();
  log_room_brief_.set_m_deskid(GetID());
  log_room_brief_.set_m_time(static_cast<int>(Now()));
  log_room_brief_.set_game_count(game_count_);
  log_room_brief_.set_m_id(std::to_string(GetDeskID()));
  log_room_brief_.set_m_state(PlayType());
  *log_room_brief_.mutable_m_play_type() = GetPlayType();
  log_room_brief_.set_m_creater_uid(static_cast<int>(creater_mid_));
  log_room_brief_.set_m_creater_name(GetCreaterName());
  if (GetClubID() > 0) log_room_brief_.set_club_name(GetClubName());
  // A hand cut by an administrator has no winner, so what each player put into it is added back to
  // his logged score.
  const bool gm_cut_hand = GetDismissResult() == emDismiss_GMDissmiss && game_state_ == Playing;
  fund_type bubi_sum = 0;
  for (const auto& [mid, player] : all_players_) {
    Seat* seat = GetSeat(player->GetSeat());
    // A player without a seat, or at a seat without cards data, counts as having staked nothing.
    const score_value_type stake = seat != nullptr && seat->poker_data_
                                       ? seat->poker_data_->m_data_dz.GetTotalFactor()
                                       : score_value_type(0);
    // A player is listed when his win score is not zero, when he has chips in the current hand, or
    // when is_normal_game() holds. A mere onlooker with none of these is left out, and his bubi
    // stays out of the sum too.
    bool listed = player->get_win_score() != score_value_type(0);
    if (!listed) {
      listed = seat != nullptr && stake > score_value_type(0) ? true : player->is_normal_game();
    }
    if (!listed) continue;
    auto* info = log_room_brief_.add_m_info();
    info->set_m_nickname(player->GetLoginData().nickname());
    info->set_m_uid(static_cast<int>(mid));
    info->set_m_head_url("");
    info->set_m_gender(player->GetLoginData().gender());
    info->set_m_bubi(player->get_bubi().str(1));
    info->set_m_baoxianscore(player->get_insure_score().str(1));
    // With a win score of -30 and 30 staked in a cut hand, the logged score is 0; in other cases
    // the win score is logged as it stands.
    const score_value_type score =
        player->get_win_score() + (gm_cut_hand && seat != nullptr ? stake : score_value_type(0));
    info->set_m_score(score.str(1));
    info->set_m_fuwuscore(player->get_fuwu_cost().str(1));
    bubi_sum += player->get_bubi();
  }
  // These entries carry saved totals and no seat, so no stake is added back to them.
  for (const auto& [mid, left] : cache_seat) {
    if (left.win_score == score_value_type(0) && !left.is_normal_game) continue;
    auto* info = log_room_brief_.add_m_info();
    info->set_m_nickname(left.nickname);
    info->set_m_uid(left.uid);
    info->set_m_head_url("");
    info->set_m_gender(left.gender);
    info->set_m_bubi(left.bubi.str(1));
    info->set_m_score(left.win_score.str(1));
    info->set_m_baoxianscore(left.baoxian_score.str(1));
    info->set_m_fuwuscore(left.fuwu_cost.str(1));
    bubi_sum += left.bubi;
  }
  log_room_brief_.set_sum_bubi(bubi_sum.str(1));
  log_room_brief_.set_baoxian_pot(baoxian_pot.str(1));
  log_room_brief_.set_xitong_pay(xitong_pay.str(1));

  // Declared outside the condition because `row` holds a pointer to it until the statements are
  // built below.
  proto::CProtoRspApplyScoreBoardList applications;
  RoomLogRow row = RoomLogRowOf(room_options_->m_room_name(), roomcfg_.seat);
  row.summary = &log_room_brief_;
  if (room_options_->m_allow_enter()) {
    ApplyScoreBoardList(&applications);
    row.applications = &applications;
  }
  row.gold = &log_gold;
  for (const std::string& sql : RoomLogStatements(PlayLogDb(), row)) Write(sql);
}

// Builds the hand's summary in two passes, seats that have not given up and then the entries of
// `fold_seat`, and copies each final score into the replay on the way. `iDealer` is a seat number,
// compared with each seat's `no_` to mark the dealer.
void DeZhouRoom::LogGame(int iDealer) {
  log_game_brief_.Clear();
  const bool gm_cut_hand = GetDismissResult() == emDismiss_GMDissmiss && game_state_ == Playing;
  // Finds the player's replay entry by user id; when there is none, the replay is left unchanged.
  const auto set_replay_score = [this](int mid, score_value_type score) {
    for (auto& user : *log_game_detail_dz_.mutable_m_userinfo()) {
      if (user.m_userid() == mid) user.set_m_score(score.str(1));
    }
  };
  for (auto it = table()->begin(); it != table()->end(); ++it) {
    // Seats that gave up are skipped here, since the second pass takes folded hands from
    // `fold_seat`; listing them in both would double their items.
    if (!NewIsValidSeat(*it) || it->poker_data_->m_data_dz.m_iGiveUp > 0) continue;
    const MaJiangSeatData& data = *it->data_;
    const DataOfDeZhou& dz = it->poker_data_->m_data_dz;
    PlayerInterface* player = data.player_;
    const int mid = static_cast<int>(player->GetUID());
    // Zero unless the hand was cut, so the same score formulas serve a settled hand and a cut one.
    const score_value_type stake = gm_cut_hand ? dz.GetTotalFactor() : score_value_type(0);
    BriefItem* item = log_game_brief_.add_items();
    item->set_mid(mid);
    AddBriefRecord(player->get_player_record_one(), item);
    item->set_final_score(data.final_score_.str(1));
    item->set_pos(it->seat_mark_);
    item->set_total_bet(dz.GetTotalFactor().str(1));
    // This score leaves out both the starting chips and `scores_`, while the one in the card
    // record below leaves out just the starting chips. With a final score of 120, a start of 100
    // and `scores_` of 5, this is 15 and the other 20. In a cut hand with 80 left of 100 and 20
    // staked, the card record shows 0.
    item->set_score((data.final_score_ - dz.start_factor - data.scores_ + stake).str(1));
    proto::CSubHistoryRoundPK* pk = item->mutable_m_pkinfo();
    AddBriefCards(it->poker_data_->m_card, pk);
    pk->set_m_bfold(false);
    pk->set_m_bdeal(it->no_ == iDealer);
    pk->set_m_iuserid(mid);
    pk->set_m_iscore((data.final_score_ - dz.start_factor + stake).str(1));
    pk->set_m_sname(player->GetLoginData().nickname());
    set_replay_score(mid, data.final_score_);
  }
  // The result comes from the amount stored with the fold, so no stake is added even when the hand
  // was cut.
  for (const auto& [mid, folded] : fold_seat) {
    BriefItem* item = log_game_brief_.add_items();
    item->set_mid(mid);
    AddBriefRecord(folded.player_one, item);
    item->set_final_score(folded.final_score_.str(1));
    item->set_pos(folded.seat_mark);
    item->set_score(folded.fold_win_score.str(1));
    proto::CSubHistoryRoundPK* pk = item->mutable_m_pkinfo();
    AddBriefCards(folded.m_data, pk);
    pk->set_m_bfold(false);
    pk->set_m_bdeal(folded.no_ == iDealer);
    pk->set_m_iuserid(mid);
    pk->set_m_iscore(folded.fold_win_score.str(1));
    pk->set_m_sname(folded.nickname);
    set_replay_score(mid, folded.final_score_);
  }
  log_game_brief_.set_create_name(GetCreaterName());
  log_game_brief_.set_pot(chips_pool.str(1));
  if (GetClubID() > 0) log_game_brief_.set_club_name(GetClubName());
  // Counted from the replay's user list and not from the items added above.
  log_game_brief_.set_player_count(log_game_detail_dz_.m_userinfo_size());
  log_game_brief_.set_max_player(roomcfg_.seat);
  log_game_brief_.set_room_name(room_options_->m_room_name());
  log_game_brief_.set_small_blind(
      score_value_type(std::strtod(room_options_->m_small_blind().c_str(), nullptr)).str(1));
  log_game_detail_text_dz_.set_m_pot(chips_pool.str(1));

  // The row points at the room's own messages, so they must be complete before the statements are
  // built and must not be cleared until then.
  HandLogRow row = HandLogRowOf(round_mids);
  row.text = &log_game_detail_text_dz_;
  row.replay = &log_game_detail_dz_;
  row.brief = &log_game_brief_;
  row.robot_game = IsOffiRobotGame();
  for (const std::string& sql : HandLogStatements(PlayLogDb(), row)) Write(sql);
}

// Fills the columns that are the same for everyone in the room; the two overloads below start from
// this row and add the player's own figures.
PlayerRoomRow DeZhouRoom::PlayerRoomRowOf(time_t end) {
  PlayerRoomRow row;
  row.desk_guid = GetDeskID();
  // Gives 1 for an ordinary room, 2 for one with insurance, 3 for an official club room and 4 for
  // an official club room with insurance.
  row.room_type = (GetOfficialClubRoom() ? 3 : 1) + (room_options_->m_insurance() ? 1 : 0);
  row.room_id = GetID();
  row.room_time = room_options_->m_game_time();
  row.room_name = room_options_->m_room_name();
  row.create_name = GetCreaterName();
  row.creater_mid = GetCreaterUID();
  row.sblind = std::strtod(room_options_->m_small_blind().c_str(), nullptr);
  row.base_score = std::strtod(GetCommPlayType()->m_basescore().c_str(), nullptr);
  row.total_count = game_count_;
  row.safe = baoxian_pot.GetValue();
  row.fuwu_rate = GetCostRate();
  row.begin_time = create_room_time_;
  row.end_time = end;
  row.game_type = GetCommPlayType()->m_gameid();
  return row;
}

// Takes the totals from a player still in the room, whether or not he is seated; without a seat
// his position is 0.
PlayerRoomRow DeZhouRoom::PlayerRoomRowOf(PlayerInterface* player, time_t end) {
  PlayerRoomRow row = PlayerRoomRowOf(end);
  Seat* seat = GetSeat(player->GetSeat());
  row.pos = seat != nullptr ? seat->seat_mark_ : 0;
  row.nickname = player->GetLoginData().nickname();
  row.mid = static_cast<int>(player->GetUID());
  row.take_out = player->get_final_score().GetValue();
  row.bubi = player->get_bubi().GetValue();
  row.safe_take_in = player->get_inusre_buy().GetValue();
  row.safe_win = player->get_inusre_pay().GetValue();
  row.safe_total = player->get_inusre_win().GetValue();
  row.win_score = player->get_win_score().GetValue();
  row.fuwu_cost = player->get_fuwu_cost().GetValue();
  row.base_score_heji = player->get_base_score().GetValue();
  row.small_blind_heji = player->get_small_blind().GetValue();
  row.big_blind_heji = player->get_big_blind().GetValue();
  return row;
}

// Fills the same totals from the record saved for a player who left. No position is set, as the
// record is not tied to a seat here.
PlayerRoomRow DeZhouRoom::PlayerRoomRowOf(const SeatDZ& left, time_t end) {
  PlayerRoomRow row = PlayerRoomRowOf(end);
  row.nickname = left.nickname;
  row.mid = left.uid;
  row.take_out = left.final_score_.GetValue();
  row.bubi = left.bubi.GetValue();
  row.safe_take_in = left.insure_buy.GetValue();
  row.safe_win = left.insure_pay.GetValue();
  row.safe_total = left.insure_win.GetValue();
  row.win_score = left.win_score.GetValue();
  row.fuwu_cost = left.fuwu_cost.GetValue();
  row.base_score_heji = left.base_score_heji_.GetValue();
  row.small_blind_heji = left.small_blind_heji_.GetValue();
  row.big_blind_heji = left.big_blind_heji_.GetValue();
  return row;
}

// Writes one row for each club that lists the player in `club_mid` and also has an entry in
// `club_insure`. A player listed under two such clubs gets two rows, and one under none gets no
// row. The row is taken by value because its club columns are overwritten on each turn. RoomClean
// empties both maps, so this has to run before it.
void DeZhouRoom::LogPlayerRoomRows(PlayerRoomRow row) {
  for (const auto& [club_id, mids] : club_mid) {
    // Looked up with find, so that a club without an insurance entry is passed over and not added
    // to the map.
    const auto insured = club_insure.find(club_id);
    if (mids.count(row.mid) == 0 || insured == club_insure.end()) continue;
    row.club_id = club_id;
    row.club_safe = insured->second.GetValue();
    WritePlayerRoomRow(PlayLogDb(), row);
  }
}

void DeZhouRoom::LogPlayerRoom() {
  // Read once, so that every row of the room carries the same end time.
  const time_t end = Now();
  for (const auto& [mid, player] : all_players_) {
    if (player->is_normal_game()) LogPlayerRoomRows(PlayerRoomRowOf(player, end));
  }
  // Players who left are held to the same condition as those present, by the flag saved with their
  // record.
  for (const auto& [mid, left] : cache_seat) {
    if (left.is_normal_game) LogPlayerRoomRows(PlayerRoomRowOf(left, end));
  }
}
