#pragma once
// The base of the hundred-player room tests: the room harness (manual clock, ledger, fake server
// core) with hundred rooms opened on settings tables of a database private to the test process,
// the players' Redis, and every log record run against the real play-log schema.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "harness/room_fixture.h"
#include "harness/sql_capture.h"
#include "harness/stacked_deck.h"
#include "hundred/HundredRoom.h"

namespace hundredtest {

using roomtest::FakePlayer;

// The configured price of a day of hiding one's records, in gold.
constexpr int kHideCost = 20;

// The statements of sql/45-hundred.sql, the room's settings and personas (run against a
// database of the test's own).
std::string HundredSchema();

// The room with the few state changes tests make directly: a round number, a stake of the
// running round, the last round's results and the banker queue.
class RoomUnderTest : public HundredRoom {
 public:
  using HundredRoom::HundredRoom;

  void set_game_count(int n) { game_count_ = n; }
  void set_dismiss_result(int type) { dismiss_result_ = type; }
  // A stake of `amount` by `mid` on `area` in the running round.
  void Stake(int mid, int area, fund_type amount) {
    player_bet[mid] += amount;
    player_bet_pos[mid][area] += amount;
    bet_total_fund += amount;
    PokerData* cards = GetPokerData(area);
    cards->m_data_hr.bet_money += amount;
    cards->m_data_hr.bet_player[mid] += amount;
  }
  // The last finished round of `mid`: his stake and his gross return.
  void LastRound(int mid, fund_type bet, fund_type won) {
    last_bet[mid] = bet;
    player_win_money[mid] = won;
  }
  // The round's service fees, agents' share and system gain, read before the round is
  // cleaned up (from the results until the next ready step).
  fund_type round_fees() const {
    fund_type fees = 0;
    for (const auto& [mid, fee] : player_max_cost) fees += fee;
    return fees;
  }
  fund_type agents_share() const { return return_agent_money_; }
  fund_type system_gain() const { return sys_gain; }
  // The banker's shown fund, as a settled round leaves it.
  void set_dealer_fund(fund_type fund) { DealerInfo.ClubFund = fund; }
  std::list<int32_t>& queue() { return UpDealerList; }
  using HundredRoom::CheckUpList;
  using HundredRoom::QueueBalance;
};

class HundredTest : public roomtest::RoomFixture {
 protected:
  static constexpr int kClub = 8;
  static constexpr int kFund = HundredRoom::emGt_Fund;
  static constexpr int kGold = HundredRoom::emGt_Gold;

  void SetUp() override;

  // Reloads the configuration with `chips` as the official-club hundred chip setting.
  void SetChipSetting(const std::string& chips);
  // Runs SQL in the private game database.
  void Sql(const std::string& sql);
  // The first value `query` gives in the private game database; "" when none.
  std::string SqlValue(const std::string& query);
  // The settings row of `gold_type` with the columns of `values` changed from their defaults
  // (column -> SQL value).
  void SetConfigRow(int gold_type, const std::map<std::string, std::string>& values = {});
  // Persona `mid` of `gold_type` with `score`.
  void AddPersona(int mid, int gold_type, int score, const std::string& name = "");

  // The options of a hundred room of `gold_type`.
  static proto::CProtoPlayType Options(int gold_type);
  // A hundred room opened for the official club, dealing from `deck_` when stacked.
  RoomUnderTest* OpenRoom(int gold_type = kFund);
  // `room`, whose session has ended, opened again as the server gives a freed room to a new
  // session: a new number and table, the same options.
  void Reopen(RoomUnderTest* room, int gold_type = kFund);
  // Gives `room` a new number and opens it for the official club (both of the above).
  void Open(RoomUnderTest* room, int gold_type);
  // A player with `fund` in the club (and as gold), named "p<mid>".
  FakePlayer* Player(uid_type mid, fund_type fund = 0);
  // The player enters `room` and his received messages are cleared.
  void Join(FakePlayer* player, HundredRoom* room);
  // Moves the clock by `ms`, firing every timer at its time.
  void Advance(long long ms);
  // Advances to `second` seconds after the last room opened.
  void AdvanceTo(double second);
  // Seconds since the last room opened.
  double Elapsed() const { return (elapsed_ms_ - opened_ms_) / 1000.0; }

  std::string db_;  // the private game database
  std::unique_ptr<roomtest::SqlCapture> logger_;
  std::unique_ptr<roomtest::StackedDeck> deck_;
  long long elapsed_ms_ = 0;  // the clock since the test began
  long long opened_ms_ = 0;   // the clock when the last room opened
  std::vector<std::unique_ptr<RoomUnderTest>> hundred_rooms_;
  int opened_rooms_ = 0;  // sessions opened, a room opened again counting anew
};

}  // namespace hundredtest
