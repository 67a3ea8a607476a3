/*
 * Provides both sides of a comparison of a departed player's record. GiveDistinctFigures fills a
 * player, the room under test builds its record from him, Describe prints that record, and
 * RecordOfDistinctFigures gives the text expected. The values set, the expected text and the
 * printing order have to change together, since the comparison is of plain strings.
 */
#include "harness/departed_record.h"

#include <sstream>

#include "harness/fake_player.h"

namespace roomtest {

// The amounts are exact to one decimal, which is all Describe prints, so no difference is lost to
// rounding. Some are negative so that a dropped sign shows too.
void GiveDistinctFigures(FakePlayer* player, int roomid, bool applied) {
  player->set_final_score(fund_type(101.5));
  player->set_win_score(fund_type(-12.5));
  player->set_bubi(fund_type(300));
  player->set_bet_rate(7);
  player->set_normal_game(true);
  player->set_insure_score(fund_type(-4.5));
  player->set_inusre_buy(fund_type(6));
  player->set_inusre_pay(fund_type(8.5));
  player->set_inusre_win(fund_type(3));
  player->set_delay_count(2);
  player->set_fuwu_cost(fund_type(1.7));
  player->set_base_score(fund_type(0.5));
  player->set_small_blind(fund_type(9));
  player->set_big_blind(fund_type(18));
  player->set_carry_bet(fund_type(250));
  player->login_data().set_gender(2);
  player->login_data().set_nickname("leaver");
  player->login_data().set_img_url("http://img/leaver");
  // The fields are room, carry and top-ups. For roomid 12 the two records are expected as "
  // 12:250.0:50.0 13:40.0:0.0", and the 250 here equals the carry_bet set above.
  PlayerInterface::PlayerCarryInfo here{roomid, fund_type(250), fund_type(50)};
  PlayerInterface::PlayerCarryInfo elsewhere{roomid + 1, fund_type(40), fund_type(0)};
  player->addCarryInfo(here);
  player->addCarryInfo(elsewhere);
  if (!applied) return;
  // Given as state, gold and time but printed as time, state and gold: this one becomes "
  // 100:1:200.0".
  PlayerInterface::PlayerStatInfo application{PlayerInterface::Create_Agree, fund_type(200), 100};
  player->addStatInfo(application);
}

std::string RecordOfDistinctFigures(int uid, int roomid, bool applied) {
  std::ostringstream out;
  // Fields that GiveDistinctFigures leaves alone, such as no_, fold_win_score and seat_mark, are
  // expected at zero. The text is written by hand rather than taken from Describe, so an error in
  // the printing shows as well.
  out << "no_=0\nfinal_score_=101.5\nwin_score=-12.5\nfold_win_score=0.0\nseat_mark=0\n"
      << "gender=2\nuid=" << uid << "\nbet_rate_=7\nnickname=leaver\nimg_url=http://img/leaver\n"
      << "bubi=300.0\ncarry_bet=250.0\nbaoxian_score=-4.5\ninsure_buy=6.0\ninsure_pay=8.5\n"
      << "insure_win=3.0\ndelay_count=2\nfuwu_cost=1.7\nbase_score_heji_=0.5\n"
      << "small_blind_heji_=9.0\nbig_blind_heji_=18.0\nm_data=0 cards, rank 0\n"
      << "is_normal_game=1\napply_dz=" << (applied ? " 100:1:200.0" : "") << "\n"
      << "carry_dz= " << roomid << ":250.0:50.0 " << roomid + 1 << ":40.0:0.0\n"
      << "player_one=0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
  return out.str();
}

std::string Describe(const GameRoom::SeatDZ& record) {
  std::ostringstream out;
  // Prints amounts with one decimal even when whole, so 300 is written "300.0" as the expected
  // text has it.
  const auto amount = [&out](const char* name, const decimal_double& value) {
    out << name << '=' << value.str(1) << '\n';
  };
  out << "no_=" << record.no_ << '\n';
  amount("final_score_", record.final_score_);
  amount("win_score", record.win_score);
  amount("fold_win_score", record.fold_win_score);
  out << "seat_mark=" << record.seat_mark << '\n';
  out << "gender=" << record.gender << '\n';
  out << "uid=" << record.uid << '\n';
  out << "bet_rate_=" << record.bet_rate_ << '\n';
  out << "nickname=" << record.nickname << '\n';
  out << "img_url=" << record.img_url << '\n';
  amount("bubi", record.bubi);
  amount("carry_bet", record.carry_bet);
  amount("baoxian_score", record.baoxian_score);
  amount("insure_buy", record.insure_buy);
  amount("insure_pay", record.insure_pay);
  amount("insure_win", record.insure_win);
  out << "delay_count=" << record.delay_count << '\n';
  amount("fuwu_cost", record.fuwu_cost);
  amount("base_score_heji_", record.base_score_heji_);
  amount("small_blind_heji_", record.small_blind_heji_);
  amount("big_blind_heji_", record.big_blind_heji_);
  out << "m_data=" << record.m_data.cards_.size() << " cards, rank " << record.m_data.m_iRank
      << '\n';
  out << "is_normal_game=" << record.is_normal_game << '\n';
  out << "apply_dz=";
  // Each entry brings its own leading space, so a record without applications prints a bare
  // "apply_dz=", matching the expected text when `applied` is false.
  for (const auto& [time, info] : record.apply_dz) {
    out << ' ' << time << ':' << info.state << ':' << info.gold.str(1);
  }
  out << "\ncarry_dz=";
  for (const auto& [room, carry] : record.carry_dz) {
    out << ' ' << room << ':' << carry.carry_bet.str(1) << ':' << carry.replenishment.str(1);
  }
  const PlayerInterface::player_record_one& one = record.player_one;
  // Ten amounts on one line, in the same number as the zeros expected: six single figures, then
  // two entries each of buy_insure and inusre.
  out << "\nplayer_one=" << one.fuwu_cost.str(1) << ' ' << one.start_score.str(1) << ' '
      << one.base_score.str(1) << ' ' << one.bubi.str(1) << ' ' << one.small_blind.str(1) << ' '
      << one.big_blind.str(1) << ' ' << one.buy_insure[0].str(1) << ' '
      << one.buy_insure[1].str(1) << ' ' << one.inusre[0].str(1) << ' ' << one.inusre[1].str(1)
      << '\n';
  return out.str();
}

}  // namespace roomtest
