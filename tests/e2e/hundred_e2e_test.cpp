// A whole hundred-player round through the real server program: a club's creator opens a fund
// room, two members stake against the system banker, and the money that moved is checked
// against the dealt hands, the pools of the settings row and every booked record; a stop
// during betting gives both stakes back at the next start, and a player banker's cover too.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>

#include "Common/RedisClient.h"
#include "Common/Tracer.h"
#include "Common/decimal_double.h"
#include "Common/game_client.pb.h"
#include "Common/helper.h"
#include "e2esupport/server_process.h"
#include "e2esupport/site_test.h"
#include "hundred/GamelogicHR.h"
#include "hundred/HundredRoom.h"
#include "poker/CardFactory.h"
#include "tools/hundred_session.h"
#include "tools/table_creation.h"

namespace e2e {
namespace {

using std::chrono::seconds;

// The settings row of the club-fund rooms: a system banker's profit goes 50 % to the
// reservoir, 10 % to the jackpot and 10 % to the agents; the jackpot pays 5/7/10 % of itself.
constexpr int kIntoReservoir = 50;
constexpr int kIntoJackpot = 10;
constexpr int kIntoAgents = 10;
constexpr double kJackpot = 500;
constexpr double kReservoir = 2000;
const std::map<int, int> kJackpotPercent = {{HandStrengthBase::FourOfAKind, 5},
                                            {HandStrengthBase::StraightFlush, 7},
                                            {HandStrengthBase::RoyalFlush, 10}};

class HundredE2eTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    const int slot = static_cast<int>(getpid() % 100000);
    sid_ = 100 + slot % 200;
    players_.club = 6100000 + slot;
    players_.creator = 2000000 + slot * 10;
    players_.a = players_.creator + 1;
    players_.b = players_.creator + 2;
    persona_ = 6300000 + slot * 2;
    ASSERT_EQ("", site_.AddServer(sid_, standin::kHundredPlayType, 2, 100, 8));
    const std::string club = std::to_string(players_.club);
    Sql("REPLACE INTO `club` (`club_id`, `club_name`, `creater_mid`, `allow_other_create`, "
        "`club_stat`, `club_type`) VALUES (" + club + ", 'hundred e2e', " +
        std::to_string(players_.creator) + ", 1, 0, 0);");
    Sql("DELETE FROM `club_members` WHERE `club_id` = " + club + ";");
    for (int mid : {players_.creator, players_.a, players_.b}) {
      Sql("REPLACE INTO `user` (`Id`, `Nike`, `NumsCard2`) VALUES (" + std::to_string(mid) +
          ", 'hd" + std::to_string(mid % 10) + "', 10);");
      Sql("INSERT INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) VALUES (" +
          club + ", " + std::to_string(mid) + ", " + (mid == players_.creator ? "1" : "0") +
          ", 1000.0);");
    }
    // The end-to-end tests take turns and no other test reads the shared settings row.
    Sql("REPLACE INTO `texas_100_game_config` (`type`, `jackpot`, `reservoir`, `into_jackpot`, "
        "`into_reservoir`, `into_return_agent`, `st`, `ths`, `hjths`) VALUES (0, " +
        std::to_string(kJackpot) + ", " + std::to_string(kReservoir) + ", " +
        std::to_string(kIntoJackpot) + ", " + std::to_string(kIntoReservoir) + ", " +
        std::to_string(kIntoAgents) + ", 5, 7, 10);");
    for (int persona : {persona_, persona_ + 1}) {
      Sql("REPLACE INTO `texas_100_sys_dealer_player` (`mid`, `game_type`, `sex`, `name`, "
          "`score`) VALUES (" + std::to_string(persona) + ", 0, 1, 'house " +
          std::to_string(persona) + "', 9000);");
    }
    Sql("DELETE FROM `vantor_app_log`.`gold_log` WHERE `club_id` = " + club + ";");
    Redis({"DEL", "Hundred_Dealer:" + std::to_string(sid_)});
    ClearParked();
  }
  void TearDown() override {
    if (sid_ == 0) return;
    const std::string club = std::to_string(players_.club);
    ExecSql("DELETE FROM `game_servers` WHERE `server_id` = " + std::to_string(sid_) + ";");
    ExecSql("DELETE FROM `club_members` WHERE `club_id` = " + club + ";");
    ExecSql("DELETE FROM `club` WHERE `club_id` = " + club + ";");
    ExecSql("DELETE FROM `texas_100_sys_dealer_player` WHERE `mid` IN (" +
            std::to_string(persona_) + ", " + std::to_string(persona_ + 1) + ");");
    ExecSql("REPLACE INTO `texas_100_game_config` (`type`) VALUES (0);");
    ClearParked();
  }

  void Sql(const std::string& sql) {
    const std::string error = ExecSql(sql);
    ASSERT_TRUE(error.empty()) << error << " | " << sql;
  }
  redis::Reply Redis(const std::vector<std::string>& command) { return redis_.Call(command); }
  std::vector<std::string> Parked() {
    const redis::Reply reply = Redis({"KEYS", "PLAYINY_FUND:" + std::to_string(sid_) + ":*"});
    std::vector<std::string> keys;
    for (const redis::Reply& key : reply.AsArray()) keys.push_back(key.AsString());
    return keys;
  }
  void ClearParked() {
    for (const std::string& key : Parked()) Redis({"DEL", key});
  }

  decimal_double Fund(int mid) {
    return std::stod(QueryScalar("SELECT `club_fund` FROM `club_members` WHERE `club_id` = " +
                                 std::to_string(players_.club) + " AND `mid` = " +
                                 std::to_string(mid) + ";"));
  }
  decimal_double Pool(const std::string& column) {
    return std::stod(
        QueryScalar("SELECT `" + column + "` FROM `texas_100_game_config` WHERE `type` = 0;"));
  }
  // The sum of the club's booked changes of gold-log type `type`: of `mid` and of round
  // `round` when they are not negative.
  decimal_double Booked(int type, int mid = -1, int round = -1) {
    std::string sql = "SELECT COALESCE(SUM(`change`), 0) FROM `vantor_app_log`.`gold_log` WHERE "
                      "`club_id` = " + std::to_string(players_.club) +
                      " AND `type` = " + std::to_string(type);
    if (mid >= 0) sql += " AND `mid` = " + std::to_string(mid);
    if (round >= 0) sql += " AND `game_count` = " + std::to_string(round);
    return std::stod(QueryScalar(sql + ";"));
  }
  // The round number the stake of `mid` was booked in.
  int StakedRound(int mid) {
    return std::stoi(QueryScalar(
        "SELECT `game_count` FROM `vantor_app_log`.`gold_log` WHERE `club_id` = " +
        std::to_string(players_.club) + " AND `mid` = " + std::to_string(mid) +
        " AND `type` = " + std::to_string(Tracer::emHundredBetting) + ";"));
  }

  int sid_ = 0;
  standin::HundredPlayers players_;
  int persona_ = 0;
  redis::Client& redis_ = site_.redis();
};

// A position's hand as the room classifies the five cards it showed.
HandStrengthHR HandOf(const proto_hundred::CsubPositionCards& position) {
  std::string names;
  for (const std::string& card : position.m_cards()) names += card + " ";
  Cards cards = CardFactory::MakePokerCards(names);
  HandStrengthHR hand;
  GamelogicHR().Analysis(cards, hand);
  return hand;
}

// What one round against a system banker should move, worked out from the dealt hands.
struct RoundExpected {
  std::map<int, decimal_double> returned;  // player -> stake back, winnings and prize, less fee
  decimal_double fees;
  decimal_double reservoir;  // changes of the pools
  decimal_double jackpot;
  decimal_double agents;
  decimal_double system;
};

// Settles the stakes (mid -> (position, amount)) on the hands of `cards`: an area wins even
// money only when strictly stronger than the banker's hand, less a 5 % fee on the net cut to
// a tenth; a four of a kind or better pays its percent of the jackpot to the area's stakers
// (the banker's own into the reservoir). The banker's profit is split by the settings row, its
// loss paid by the reservoir.
RoundExpected Settle(const proto_hundred::CProtoNotifyEndShowCardHR& cards,
                     const std::map<int, std::pair<int, int>>& stakes) {
  std::map<int, HandStrengthHR> hands;
  for (const auto& position : cards.m_postcards()) {
    hands[position.m_position()] = HandOf(position);
    EXPECT_EQ(hands[position.m_position()].getRanking(), position.m_ranking())
        << position.ShortDebugString();
  }
  const HandStrengthHR& banker = hands.at(HundredRoom::emPos_Dealer);
  RoundExpected expected;
  decimal_double banker_net;
  auto prize_of = [](const HandStrengthHR& hand) {
    const auto percent = kJackpotPercent.find(hand.getRanking());
    return percent == kJackpotPercent.end() ? decimal_double(0)
                                            : decimal_double(kJackpot * percent->second / 100);
  };
  for (const auto& [mid, stake] : stakes) {
    const HandStrengthHR& area = hands.at(stake.first);
    const decimal_double amount(stake.second);
    decimal_double back = prize_of(area);
    expected.jackpot -= back;
    if (HundredRoom::CompareHR(area, banker) == 1) {
      const decimal_double fee =
          decimal_double(static_cast<int>(stake.second * standin::kHundredFeeRate / 10.0) / 10.0);
      back += amount + amount - fee;
      expected.fees += fee;
      banker_net -= amount;
    } else {
      banker_net += amount;
    }
    expected.returned[mid] = back;
  }
  const decimal_double banker_prize = prize_of(banker);
  expected.jackpot -= banker_prize;
  expected.reservoir += banker_prize;
  if (banker_net > decimal_double(0)) {
    const decimal_double reservoir = banker_net * kIntoReservoir / 100;
    const decimal_double jackpot = banker_net * kIntoJackpot / 100;
    expected.agents = banker_net * kIntoAgents / 100;
    expected.system = banker_net - reservoir - jackpot - expected.agents;
    expected.reservoir += reservoir;
    expected.jackpot += jackpot;
  } else {
    expected.reservoir += banker_net;
  }
  return expected;
}

TEST_F(HundredE2eTest, AWholeRoundAgainstTheSystemBankerMovesExactlyWhatTheHandsSay) {
  ServerProcess server(endpoints(), sid_, GameServer());
  ASSERT_TRUE(server.Start());
  std::ostringstream session;
  const standin::HundredOutcome game =
      standin::PlayHundredSession(gateway_, players_, session);
  ASSERT_TRUE(game.passed) << session.str() << server.Log();
  EXPECT_EQ(proto::ERROR_BETTING_NOT_PERMIT, game.leave_in_round);
  EXPECT_EQ(0, game.leave_after);
  EXPECT_GE(game.results_after, seconds(21)) << session.str();
  EXPECT_EQ("900.0", game.stake_a.m_reqfund());
  EXPECT_EQ("950.0", game.stake_b.m_reqfund());
  EXPECT_TRUE(Parked().empty()) << Parked().front();

  const RoundExpected expected =
      Settle(game.cards, {{players_.a, {HundredRoom::emPos_Spades, standin::kStakeA}},
                          {players_.b, {HundredRoom::emPos_Hearts, standin::kStakeB}}});
  const decimal_double a_after =
      decimal_double(1000) - standin::kStakeA + expected.returned.at(players_.a);
  const decimal_double b_after =
      decimal_double(1000) - standin::kStakeB + expected.returned.at(players_.b);
  EXPECT_EQ(a_after, Fund(players_.a)) << game.cards.ShortDebugString();
  EXPECT_EQ(b_after, Fund(players_.b)) << game.cards.ShortDebugString();
  EXPECT_EQ(decimal_double(1000), Fund(players_.creator));
  // Each staker's own result says the same.
  const auto own = [](const proto_hundred::CProtoNotifyCalScoreHR& result, int mid) {
    for (const auto& entry : result.m_playerwininfo()) {
      if (entry.m_mid() == mid && entry.m_iself() == 1) return entry.m_goldnum();
    }
    return std::string("(none)");
  };
  EXPECT_EQ(a_after.str(1), own(game.result_a, players_.a));
  EXPECT_EQ(b_after.str(1), own(game.result_b, players_.b));

  // Stopped, so that no later round moves a pool while the records are read.
  server.Signal(SIGTERM);
  ASSERT_EQ(0, server.WaitExit(seconds(10))) << server.Log();

  // The players' funds moved by their booked stakes, payouts and prizes.
  for (int mid : {players_.a, players_.b}) {
    EXPECT_EQ(Fund(mid) - 1000, Booked(Tracer::emHundredBetting, mid) +
                                    Booked(Tracer::emGameWin, mid) +
                                    Booked(Tracer::emHundredPrizePoolReward, mid))
        << mid;
  }
  // The pools moved by their booked changes (later rounds without stakes may move them too,
  // when the banker's own hand wins the jackpot); the staked round's changes are what the
  // hands say.
  const decimal_double reservoir = Pool("reservoir") - kReservoir;
  const decimal_double jackpot = Pool("jackpot") - kJackpot;
  EXPECT_EQ(reservoir, Booked(Tracer::emHundredStoChange));
  EXPECT_EQ(jackpot, Booked(Tracer::emHundredPriChnage));
  const int round = StakedRound(players_.a);
  const decimal_double round_reservoir = Booked(Tracer::emHundredStoChange, 0, round);
  const decimal_double round_jackpot = Booked(Tracer::emHundredPriChnage, 0, round);
  EXPECT_EQ(expected.reservoir, round_reservoir);
  EXPECT_EQ(expected.jackpot, round_jackpot);
  // The fee records carry the players' fees and the agents' share, the gain records the rest.
  const decimal_double fees_and_agents = -Booked(Tracer::emRecordCost, -1, round);
  const decimal_double system = Booked(Tracer::emHundredSysGain, -1, round);
  EXPECT_EQ(expected.fees + expected.agents, fees_and_agents);
  EXPECT_EQ(expected.system, system);
  EXPECT_EQ(decimal_double(0), (Fund(players_.a) - 1000) + (Fund(players_.b) - 1000) +
                                   round_reservoir + round_jackpot + fees_and_agents + system);

  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

TEST_F(HundredE2eTest, AStopDuringBettingGivesBothStakesBackAtTheNextStart) {
  {
    ServerProcess server(endpoints(), sid_, GameServer());
    ASSERT_TRUE(server.Start());
    std::ostringstream session;
    const standin::HundredOutcome game = standin::PlayHundredSession(
        gateway_, players_, session, standin::HundredScript::kStakesOnly);
    ASSERT_TRUE(game.passed) << session.str() << server.Log();
    EXPECT_EQ(decimal_double(900), Fund(players_.a));
    EXPECT_EQ(decimal_double(950), Fund(players_.b));
    server.Signal(SIGTERM);
    ASSERT_EQ(0, server.WaitExit(seconds(10))) << server.Log();
  }
  // The round never settled: both stakes are still parked.
  EXPECT_EQ(2u, Parked().size());
  EXPECT_EQ(decimal_double(900), Fund(players_.a));

  ServerProcess again(endpoints(), sid_, GameServer());
  Serve(again);
  if (HasFatalFailure()) return;
  EXPECT_EQ(decimal_double(1000), Fund(players_.a));
  EXPECT_EQ(decimal_double(1000), Fund(players_.b));
  EXPECT_TRUE(Parked().empty());
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

TEST_F(HundredE2eTest, AStopWhileAPlayerBanksGivesBackHisCoverAndTheStakeAtTheNextStart) {
  // The persona banks the first round only; A, who may bank with his 1000, takes the second.
  Sql("UPDATE `texas_100_game_config` SET `banker_num` = 1, `banker_up_min` = 100, "
      "`banker_down_max` = 10 WHERE `type` = 0;");
  {
    ServerProcess server(endpoints(), sid_, GameServer());
    ASSERT_TRUE(server.Start());
    std::ostringstream session;
    const standin::HundredOutcome game = standin::PlayHundredSession(
        gateway_, players_, session, standin::HundredScript::kAgainstPlayerBanker);
    ASSERT_TRUE(game.passed) << session.str() << server.Log();
    EXPECT_EQ("1000.0", game.banker_up.m_fund()) << "his cover, shown as his fund";
    // His whole fund is set aside for his round, B's stake taken.
    EXPECT_EQ(decimal_double(0), Fund(players_.a));
    EXPECT_EQ(decimal_double(950), Fund(players_.b));
    server.Signal(SIGTERM);
    ASSERT_EQ(0, server.WaitExit(seconds(10))) << server.Log();
  }
  // The round never settled: the cover and the stake are still parked.
  EXPECT_EQ(2u, Parked().size());

  ServerProcess again(endpoints(), sid_, GameServer());
  Serve(again);
  if (HasFatalFailure()) return;
  EXPECT_EQ(decimal_double(1000), Fund(players_.a));
  EXPECT_EQ(decimal_double(1000), Fund(players_.b));
  EXPECT_TRUE(Parked().empty());
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

// The shortest column a room's name goes to is the stake rows' (128 characters): a room of that
// long a name, in every kind of text a client can send, has its stake rows stored with the
// name; a name one character longer is refused when the room is created.
TEST_F(HundredE2eTest, StakeRowsKeepTheLongestRoomNameAndALongerOneIsRefused) {
  players_.room_name = std::string("'\\\0\x80", 4);
  for (int i = 0; i < 124; ++i) players_.room_name += "\xF0\x9F\x82\xA1";
  Sql("DELETE FROM `vantor_play_log`.`texas_hundred_player_log` WHERE `mid` IN (" +
      std::to_string(players_.a) + ", " + std::to_string(players_.b) + ");");
  ServerProcess server(endpoints(), sid_, GameServer());
  ASSERT_TRUE(server.Start());
  std::ostringstream session;
  const standin::HundredOutcome game = standin::PlayHundredSession(
      gateway_, players_, session, standin::HundredScript::kStakesOnly);
  ASSERT_TRUE(game.passed) << session.str() << server.Log();

  const int other = players_.creator + 3;  // the creator watches his room: another opens this one
  Sql("REPLACE INTO `user` (`Id`, `Nike`, `NumsCard2`) VALUES (" + std::to_string(other) +
      ", 'hd3', 10);");
  Sql("INSERT INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) VALUES (" +
      std::to_string(players_.club) + ", " + std::to_string(other) + ", 0, 1000.0);");
  standin::TableCreation longer;
  longer.play_type = standin::kHundredPlayType;
  longer.club = players_.club;
  longer.name = players_.room_name + "x";
  const proto::CProtoReqCreateCsRoom create = standin::TableCreationRequest(longer);
  ASSERT_EQ(1, gateway_.SendClientRequest(other, proto::ReqCreateCsRoom, &create));
  ASSERT_TRUE(site_.Await<proto::CProtoRspCreateCsRoom>(other, proto::RspCreateCsRoom, 1));
  EXPECT_EQ(proto::ERROR_OPTION_INVALID,
            site_.Replies<proto::CProtoRspCreateCsRoom>(other, proto::RspCreateCsRoom)[0]
                .m_errorcode());

  server.Signal(SIGTERM);
  ASSERT_EQ(0, server.WaitExit(seconds(10))) << server.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
  EXPECT_EQ("2", QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`texas_hundred_player_log` "
                             "WHERE `type` = 2 AND `mid` IN (" +
                             std::to_string(players_.a) + ", " + std::to_string(players_.b) +
                             ") AND `room_name` = '" + EscapeString(players_.room_name) + "';"));
}

}  // namespace
}  // namespace e2e
