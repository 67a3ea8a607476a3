#pragma once
// Verbs of the stake and settlement tests: a stacked deal by position, a stake request with
// its answer, the stored pools, a player banker installed through the queue, and the
// round's timeline (betting opens 7 s into a round, results come at 22 s, a round lasts 32 s
// after the first ready pause of 5 s).

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Common/Tracer.h"
#include "Common/hundred.pb.h"
#include "db/DataLayer.h"
#include "hundred_fixture.h"

namespace hundredtest {

// Hands of the stacked deals, no two sharing a card. The banker's pair of kings beats the
// nine-high hands and loses to the pair of aces and to the fours.
constexpr const char* kKings = "Kc Kd 4h 6s 8c";
constexpr const char* kAces = "Ah As 3c 5d 7h";
constexpr const char* kNineHigh1 = "2c 3d 5h 7s 9c";
constexpr const char* kNineHigh2 = "2d 3h 4s 6c 9d";
constexpr const char* kNineHigh3 = "2h 3s 5c 7d 9h";

// Stake entries: (area, amount text).
using Entries = std::vector<std::pair<int, std::string>>;

// A stake request of `entries` claiming `total`.
inline proto_hundred::CProtoReqUserBetting BetRequest(int total, const Entries& entries) {
  proto_hundred::CProtoReqUserBetting req;
  req.set_m_total_bet(total);
  for (const auto& [position, bet] : entries) {
    auto* entry = req.add_m_betinfo();
    entry->set_position(position);
    entry->set_bet(bet);
  }
  return req;
}

class StakesTest : public HundredTest {
 protected:

  // The cards of five hands (banker first, each as five names: "As Kd ...") in deal order.
  static std::vector<std::string> DealOf(const std::vector<std::string>& hands) {
    std::vector<std::string> cards;
    for (const std::string& hand : hands) {
      std::istringstream names(hand);
      for (std::string name; names >> name;) cards.push_back(name);
    }
    return cards;
  }
  // Every round of the next room opened deals `hands`.
  void StackDeal(const std::vector<std::string>& hands) {
    deck_ = std::make_unique<roomtest::StackedDeck>(DealOf(hands));
  }

  // Sends a stake request claiming `total` and answers the 5804 the player got back.
  proto_hundred::CProtoRspUserBetting Bet(FakePlayer* player, int total, const Entries& entries) {
    player->ClearReceived();
    Send(player, proto_hundred::ReqUserBetting, BetRequest(total, entries));
    return player->Last<proto_hundred::CProtoRspUserBetting>(proto_hundred::RspUserBetting);
  }

  // The stored jackpot and reservoir of `gold_type`.
  std::pair<fund_type, fund_type> Pools(int gold_type = kFund) {
    auto rows = DataLayer::getInstance()->Query(
        "SELECT `jackpot`, `reservoir` FROM `" + db_ +
        "`.`texas_100_game_config` WHERE `type` = " + std::to_string(gold_type));
    EXPECT_TRUE(rows != nullptr && rows->RowCount() == 1);
    if (rows == nullptr || rows->RowCount() != 1) return {0, 0};
    return {fund_type(rows->GetItemDouble(0, "jackpot")),
            fund_type(rows->GetItemDouble(0, "reservoir"))};
  }

  // The time since the room opened `offset` seconds after round `n` (from 1) started.
  static double RoundAt(int n, double offset) { return 5 + 32.0 * (n - 1) + offset; }
  static constexpr double kBetting = 3;      // a second into betting
  static constexpr double kResults = 17.5;  // just after the results

  // A fund room whose configured system banker holds the first round only; `banker` queues
  // and takes the bank in round 2. `extra` changes further setting columns.
  RoomUnderTest* OpenWithPlayerBanker(FakePlayer* banker,
                                      std::map<std::string, std::string> extra = {}) {
    extra.emplace("banker_up_min", "100");
    extra.emplace("banker_down_max", "10");
    extra.emplace("banker_num", "1");
    SetConfigRow(kFund, extra);
    RoomUnderTest* room = OpenRoom();
    Join(banker, room);
    Send(banker, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
    AdvanceTo(RoundAt(2, kBetting));
    EXPECT_EQ(HundredRoom::emDlt_PlyDealer, room->dealer_kind());
    EXPECT_EQ(static_cast<int>(banker->GetUID()), room->dealer_info().Playerid);
    return room;
  }

  // Players `mids`, each with `fund`, in `room`.
  std::vector<FakePlayer*> Members(RoomUnderTest* room, const std::vector<uid_type>& mids,
                                   fund_type fund) {
    std::vector<FakePlayer*> players;
    for (uid_type mid : mids) {
      players.push_back(Player(mid, fund));
      Join(players.back(), room);
    }
    return players;
  }

  static std::pair<FakePlayer*, FakePlayer*> Pair(const std::vector<FakePlayer*>& p) {
    return {p.at(0), p.at(1)};
  }
  static std::tuple<FakePlayer*, FakePlayer*, FakePlayer*> Triple(
      const std::vector<FakePlayer*>& p) {
    return {p.at(0), p.at(1), p.at(2)};
  }

  // A fund room with `jackpot` in the pool (then `added` to it as a round adds) and `percent`
  // for four of a kind plays one round in which Spades and Hearts hold four of a kind, staked
  // 10 each by the two players returned.
  std::pair<FakePlayer*, FakePlayer*> TwoFoursRound(const std::string& jackpot,
                                                    const std::string& percent,
                                                    fund_type added = 0) {
    StackDeal({kKings, "9s 9h 9d 9c 2s", "Ts Th Td Tc 3s", "2h 3h 5c 7d Jh", "Jc Qd 4d 6d 8d"});
    SetConfigRow(kFund, {{"jackpot", jackpot}, {"st", percent}});
    if (added != fund_type(0)) {
      EXPECT_EQ(0, HundredRoom::UpdatePrizePool(added, kFund));
    }
    RoomUnderTest* room = OpenRoom();
    const auto players = Pair(Members(room, {1002, 1003}, 1000));
    AdvanceTo(RoundAt(1, kBetting));
    EXPECT_EQ(0, Bet(players.first, 10, {{2, "10"}}).err());
    EXPECT_EQ(0, Bet(players.second, 10, {{3, "10"}}).err());
    AdvanceTo(RoundAt(1, kResults));
    return players;
  }

  fund_type Fund(FakePlayer* player) { return ledger_.Fund(static_cast<int>(player->GetUID()), kClub); }

  // The statements the room sent that contain every one of `parts`.
  std::vector<std::string> StatementsWith(const std::vector<std::string>& parts) {
    std::vector<std::string> found;
    for (const std::string& sql : logger_->Statements()) {
      bool all = true;
      for (const std::string& part : parts) all = all && sql.find(part) != std::string::npos;
      if (all) found.push_back(sql);
    }
    return found;
  }
};

}  // namespace hundredtest
