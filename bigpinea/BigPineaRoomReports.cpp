// The room's summaries: the players' rows of the session per club, the room's row, the gift
// row and the final report, each over the players in the room and those who left it.

#include <cstdlib>
#include <string>

#include "Common/Tracer.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/PlayLogRecords.h"
#include "src/Player.h"

namespace {

// Session totals are gathered from two sources, the players still in the room (all_players_) and
// the saved records of those who left (cache_seat), and go to the play log or, for the final
// report, to the clients. Each summary walks both sources with its own test for who counts as
// having taken part, so a change to one loop usually needs its twin changed too. Statements for
// the play log pass through Write, which drops empty ones. The methods read the totals without
// resetting them.
void Write(const std::string& sql) {
  if (!sql.empty()) Tracer::getInstance()->WriteLog(sql);
}

// The kind of room the players' rows carry: 1 normal, 2 with insurance, 3 official club,
// 4 official with insurance.
int PlayerRoomType(bool official, bool insurance) {
  return (official ? 3 : 1) + (insurance ? 1 : 0);
}

}  // namespace

// Takes the row by value because club_id is overwritten for each match. A player listed under two
// clubs gets two rows with the same session totals, and one listed under none gets no row.
void BigPineaRoom::WritePlayerRoomRows(PlayerRoomRow row) {
  for (const auto& [club, mids] : club_mid) {
    if (mids.count(row.mid) == 0) continue;
    row.club_id = club;
    WritePlayerRoomRow(PlayLogDb(), row);
  }
}

// The fields common to the whole room are filled once and copied for each player, which also gives
// all rows the same end time.
void BigPineaRoom::LogPlayerRoom() {
  PlayerRoomRow room;
  room.desk_guid = GetDeskID();
  room.room_type = PlayerRoomType(GetOfficialClubRoom(), room_options_->m_insurance());
  room.room_id = GetID();
  room.room_time = room_options_->m_game_time();
  room.room_name = room_options_->m_room_name();
  room.create_name = GetCreaterName();
  room.creater_mid = static_cast<int>(creater_mid_);
  // The base score arrives as text; strtod yields 0 when it does not start with a number.
  room.base_score = std::strtod(GetCommPlayType()->m_basescore().c_str(), nullptr);
  room.total_count = game_count_;
  room.fuwu_rate = GetCostRate();
  room.begin_time = create_room_time_;
  room.end_time = Now();
  room.game_type = GetCommPlayType()->m_gameid();

  for (const auto& [uid, player] : all_players_) {
    // Players who never entered normal play are left out, here and among those who left.
    if (!player->is_normal_game()) continue;
    PlayerRoomRow row = room;
    row.nickname = player->GetLoginData().nickname();
    row.mid = static_cast<int>(uid);
    row.take_out = player->get_final_score().GetValue();
    row.bubi = player->get_bubi().GetValue();
    row.win_score = player->get_win_score().GetValue();
    row.fuwu_cost = player->get_fuwu_cost().GetValue();
    WritePlayerRoomRows(row);
  }
  // Those who left have no player object any more, so their totals come from the values saved in
  // cache_seat.
  for (const auto& [uid, left] : cache_seat) {
    if (!left.is_normal_game) continue;
    PlayerRoomRow row = room;
    row.nickname = left.nickname;
    row.mid = uid;
    row.take_out = left.final_score_.GetValue();
    row.bubi = left.bubi.GetValue();
    row.win_score = left.win_score.GetValue();
    row.fuwu_cost = left.fuwu_cost.GetValue();
    WritePlayerRoomRows(row);
  }
}

void BigPineaRoom::LogRoomBrief() {
  log_room_brief_.Clear();
  log_room_brief_.set_m_deskid(GetID());
  log_room_brief_.set_m_time(static_cast<int>(Now()));
  log_room_brief_.set_game_count(game_count_);
  log_room_brief_.set_m_id(std::to_string(desk_guid_));
  log_room_brief_.set_m_state(kPlayType);
  *log_room_brief_.mutable_m_play_type() = GetPlayType();
  log_room_brief_.set_m_creater_uid(static_cast<int>(creater_mid_));
  log_room_brief_.set_m_creater_name(GetCreaterName());
  // Without a club the name stays unset, since the brief was cleared at the start.
  if (GetClubID() > 0) log_room_brief_.set_club_name(GetClubName());

  fund_type sum_bubi = 0;
  // Adds one player's line and his buy-in to the running sum. Both loops go through it, so the sum
  // covers exactly the players listed.
  const auto list = [&](const std::string& nickname, int uid, int gender, fund_type bubi,
                        fund_type win, fund_type fee) {
    auto* info = log_room_brief_.add_m_info();
    info->set_m_nickname(nickname);
    info->set_m_uid(uid);
    info->set_m_head_url("");
    info->set_m_gender(gender);
    info->set_m_bubi(bubi.str(1));
    info->set_m_score(win.str(1));
    info->set_m_fuwuscore(fee.str(1));
    sum_bubi += bubi;
  };
  for (const auto& [uid, player] : all_players_) {
    // Skipped only if all three hold: no win or loss, no normal play, and no seat (seat 0).
    // Someone who played and broke even is therefore still listed.
    if (player->get_win_score() == fund_type(0) && !player->is_normal_game() &&
        player->GetSeat() == 0) {
      continue;
    }
    list(player->GetLoginData().nickname(), static_cast<int>(uid),
         player->GetLoginData().gender(), player->get_bubi(), player->get_win_score(),
         player->get_fuwu_cost());
  }
  for (const auto& [uid, left] : cache_seat) {
    // The seat test has no counterpart here, because these players are gone from the table.
    if (left.win_score == fund_type(0) && !left.is_normal_game) continue;
    list(left.nickname, left.uid, left.gender, left.bubi, left.win_score, left.fuwu_cost);
  }
  // Has to follow both loops, or the buy-ins of those who left would be missing from the sum.
  log_room_brief_.set_sum_bubi(sum_bubi.str(1));

  proto::CProtoRspApplyScoreBoardList applications;
  // Applications are gathered only in rooms with m_allow_enter set; otherwise the row gets a null
  // pointer rather than an empty list.
  if (room_options_->m_allow_enter()) ApplyScoreBoardList(&applications);
  RoomLogRow row =
      RoomLogRowOf(room_options_->m_room_name(), static_cast<int>(roomcfg_.maxplayer));
  row.summary = &log_room_brief_;
  // The row points at the local list and at members, so the statements must be built before this
  // method returns.
  row.applications = room_options_->m_allow_enter() ? &applications : nullptr;
  row.gold = &log_gold_bp_;
  for (const std::string& sql : RoomLogStatements(PlayLogDb(), row)) Write(sql);
}

void BigPineaRoom::LogGift(int sender, int receiver, int item) {
  Write(GiftStatement(PlayLogDb(), sender, receiver, item));
}

// Moves the room into its final report state, then broadcasts the totals. Unlike the room brief,
// it leaves out a seated player who never entered normal play.
void BigPineaRoom::FinalReport(bool rightway) {
  room_state_ = emRoomState_FinalReport;
  proto_bigpinea::CProtoNotifyFinalReportBP report;
  const auto add = [&report](int uid, int gender, const std::string& nickname, fund_type win,
                             fund_type total, fund_type fee) {
    proto_bigpinea::CSubFinalInfoBP* info = report.add_m_info();
    info->set_m_iwinscore(win.str(1));
    info->set_m_itotalscore(total.str(1));
    info->set_m_ifuwuscore(fee.str(1));
    proto::CProtoUserInfo* user = info->mutable_m_userinfo();
    user->set_m_userid(uid);
    user->set_m_sex(gender);
    // A fixed placeholder: the real amounts are in the surrounding info entry.
    user->set_m_score("0");
    user->set_m_nikename(nickname);
    user->set_m_imageurl("");
  };
  for (const auto& [uid, player] : all_players_) {
    if (!player->is_normal_game()) continue;
    add(static_cast<int>(uid), player->GetLoginData().gender(), player->GetLoginData().nickname(),
        player->get_win_score(), player->get_final_score(), player->get_fuwu_cost());
  }
  for (const auto& [uid, left] : cache_seat) {
    if (!left.is_normal_game) continue;
    add(left.uid, left.gender, left.nickname, left.win_score, left.final_score_, left.fuwu_cost);
  }
  report.set_game_count(game_count_);
  report.set_m_brightnow(rightway);
  report.set_room_name(room_options_->m_room_name());
  report.set_creater_name(GetCreaterName());
  report.set_club_name(GetClubName());
  report.set_time(static_cast<int>(Now()));
  BroadMessage(proto_bigpinea::NotifyFinalReportBP, &report, nullptr);
}
