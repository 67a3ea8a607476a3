// Service-fee rows of the club's accounting: the winners' part and the losers' split.

#include "Common/func_log.h"
#include "src/GameRoom.h"
#include "src/money/KnownFunds.h"
#include "src/Player.h"
#include "src/PlayerCountries.h"
#include "src/RoomRecords.h"

namespace {

constexpr int kHundredGame = 26;

// A fee is taken from the chips: the row states the player's fund as his last move left it,
// and his country as it stands when the row goes out. No table waits for either.
void WriteFeeRowWithFund(const ServiceFeeRow& row) {
  // The statement is built in two nested steps: the fund arrives first, then the country, and only
  // then is the SQL text made. Each callback holds its own copy of the row, because the caller's
  // row may be gone by the time it runs.
  KnownFunds::Record(row.mid, row.club_id, [row](fund_type fund) {
    PlayerCountries::Send(row.mid, [row, fund](const std::string& country) {
      ServiceFeeRow stated = row;
      stated.after_gold = fund;
      stated.country = country;
      return ServiceFeeStatement(stated);
    });
  });
}

}  // namespace

// Returns -1 for a null player; a zero fee or a robot gives 0 without a row.
int GameRoom::LogPlayerServiceFee(PlayerInterface* player, fund_type service_fee,
                                  fund_type game_fund, int hundred_dealer_type) {
  if (player == nullptr) {
    FLOG(ERROR) << "LogWinnerServiceFee failed, player is nullptr!";
    return -1;
  }
  if (service_fee == fund_type(0) || IsRobot(player)) return 0;
  const int game_id = GetCommPlayType()->m_gameid();
  ServiceFeeRow row;
  row.club_id = GetClubID();
  row.mid = static_cast<int>(player->GetUID());
  row.fee = service_fee;
  row.game_fund = game_fund;
  row.game_id = game_id;
  row.game_count = game_count_;
  row.room_id = GetID();
  row.agent_id = player->get_agent_id();
  // The dealer flag is true only when the game is kHundredGame and hundred_dealer_type is 1; in
  // other games a type of 1 has no effect.
  row.rate = ServiceFeeRate(row.agent_id, game_id == kHundredGame && hundred_dealer_type == 1,
                            player->get_agent_profit_rate());
  // The row is filled in completely here and captured by value, so the booked work reads neither
  // the room nor the player, and a later change of game_count_ cannot alter it.
  BookRecord([row] { WriteFeeRowWithFund(row); });
  return 0;
}

// Works from the id alone, for someone with no player object in the room. The agent id is looked
// up first because the rate lookup needs it.
int GameRoom::LogServiceFeeByMid(int leaver_mid, fund_type service_fee, fund_type game_fund,
                                 int hundred_dealer_type) {
  if (service_fee == fund_type(0) || Player::in_robot_db(leaver_mid)) return 0;
  const int game_id = GetCommPlayType()->m_gameid();
  ServiceFeeRow row;
  row.club_id = GetClubID();
  row.mid = leaver_mid;
  row.fee = service_fee;
  row.game_fund = game_fund;
  row.game_id = game_id;
  row.game_count = game_count_;
  row.room_id = GetID();
  row.agent_id = Player::get_agent_id_v2(leaver_mid);
  row.rate = ServiceFeeRate(row.agent_id, game_id == kHundredGame && hundred_dealer_type == 1,
                            Player::get_agent_profit_rate(leaver_mid, row.agent_id));
  BookRecord([row] { WriteFeeRowWithFund(row); });
  return 0;
}

int GameRoom::LogServiceFeeOf(int mid, fund_type service_fee, fund_type game_fund,
                              int hundred_dealer_type) {
  if (PlayerInterface* player = GetPlayer(static_cast<uid_type>(mid))) {
    return LogPlayerServiceFee(player, service_fee, game_fund, hundred_dealer_type);
  }
  return LogServiceFeeByMid(mid, service_fee, game_fund, hundred_dealer_type);
}

// Books one row per loser from the hand's collected losses and total fee. It leaves both as they
// were, so a second call for the same hand would book the rows again.
int GameRoom::LogLoserServiceFee(int hundred_dealer_type) {
  if (gold_type_ != emGt_Fund || one_game_loser_lost_.empty() ||
      !(one_game_loser_total_fee_ > fund_type(0))) {
    return 0;
  }
  const std::map<int, fund_type> shares =
      SplitLoserFee(one_game_loser_lost_, one_game_loser_total_fee_, GetCostRate());
  for (const auto& [mid, share] : shares) {
    // The second value of the loser's entry goes into the row as game_fund. The split's ids must
    // be keys of one_game_loser_lost_, as operator[] would add an empty entry for another id.
    LogServiceFeeOf(mid, share, one_game_loser_lost_[mid].second, hundred_dealer_type);
  }
  return 0;
}
