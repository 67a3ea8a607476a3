// A whole Big Pineapple game through the real server program: the scripted game of the local
// run (tools/bigpinea_session) played by this test process's own club and players, then its
// money checked against the hands' end views, the privacy of every deal, the parked stacks
// and the records; and a server stopped by SIGTERM in the middle of a hand, or between hands
// with a top-up waiting, gives everything the table held back when it starts again.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "bigpinea/BigPineaCompare.h"
#include "bigpinea/BigPineaMoney.h"
#include "e2esupport/server_process.h"
#include "e2esupport/site_test.h"
#include "poker/CardFactory.h"
#include "src/PotShares.h"
#include "tools/bigpinea_session.h"
#include "tools/scripted_client.h"

namespace e2e {
namespace {

using std::chrono::seconds;

constexpr int kFeeRate = 5;
constexpr int kHands = 2;

class BigPineaE2eTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    // A server, a club and players of this test process only.
    sid_ = ServerSite::OwnServerId();
    const int own = 8000000 + static_cast<int>(getpid() % 100000) * 3;
    players_ = {own, own, own + 1, own + 2};
    ASSERT_EQ("", site_.AddServer(sid_, 25, 2, 3, 3));
    const std::string club = std::to_string(players_.club);
    std::string rows = "REPLACE INTO `club` (`club_id`, `club_name`, `creater_mid`) VALUES (" +
                       club + ", 'pineapple e2e', " + std::to_string(players_.creator) +
                       "); DELETE FROM `club_members` WHERE `club_id` = " + club + ";";
    for (int mid : {players_.creator, players_.a, players_.b}) {
      const std::string id = std::to_string(mid);
      rows +=
          "REPLACE INTO `user` (`Id`, `Nike`) VALUES (" + id + ", 'bp" + id +
          "'); INSERT INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) VALUES (" +
          club + ", " + id + ", " + (mid == players_.creator ? "1" : "0") +
          ", 1000.0); DELETE FROM `vantor_play_log`.`game_log` WHERE `mids` LIKE '%" + id + "|%';";
    }
    ASSERT_EQ("", site_.Sql(rows));
  }
  void TearDown() override {
    if (sid_ == 0) return;
    const std::string club = std::to_string(players_.club);
    ExecSql("DELETE FROM `game_servers` WHERE `server_id` = " + std::to_string(sid_) + ";");
    ExecSql("DELETE FROM `club_members` WHERE `club_id` = " + club + ";");
    ExecSql("DELETE FROM `club` WHERE `club_id` = " + club + ";");
  }

  decimal_double Fund(int mid) {
    return decimal_double(std::stod(
        QueryScalar("SELECT `club_fund` FROM `club_members` WHERE `club_id` = " +
                    std::to_string(players_.club) + " AND `mid` = " + std::to_string(mid) + ";")));
  }

  int sid_ = 0;
  standin::BigPineaPlayers players_;
};

// The last lines of a session's transcript, for a failure message.
std::string Tail(const std::string& text) {
  constexpr size_t kShown = 6000;
  return text.size() <= kShown ? text : "..." + text.substr(text.size() - kShown);
}

std::vector<std::string> CardsOf(const proto_bigpinea::CProtoRspShowCardBP& view) {
  std::vector<std::string> cards(view.m_holdcard().begin(), view.m_holdcard().end());
  cards.insert(cards.end(), view.m_discard().begin(), view.m_discard().end());
  for (const auto& row : view.m_roadinfo()) {
    cards.insert(cards.end(), row.m_cards().begin(), row.m_cards().end());
  }
  return cards;
}

// A seat's finished hand rebuilt from its end view: the rows as shown, evaluated.
HandStrengthBp Rebuild(const proto_bigpinea::CProtoRspShowCardBP& view) {
  RoadCardsMap rows;
  Cards placed;
  for (const auto& row : view.m_roadinfo()) {
    for (const std::string& name : row.m_cards()) {
      rows[row.m_roadid()].push_back(CardFactory::MakePokerCard(name));
      placed.push_back(rows[row.m_roadid()].back());
    }
  }
  HandStrengthBp hand;
  hand.SetHandCard(&placed);
  EXPECT_EQ(0, hand.AddSelectCards(rows)) << view.ShortDebugString();
  hand.analysis();
  hand.CheckSelfExplode();
  return hand;
}

// Checks one hand's results against its end views and start stacks: the pairwise points,
// capped losses and 5 % fees of the settlement helpers, and the fantasy levels earned.
// Returns the fees taken; *stacks (seat -> stack) moves on to the stacks after the hand.
decimal_double CheckHand(const standin::BigPineaHand& hand, std::map<int, decimal_double>* stacks) {
  std::map<int, int> levels;  // seat -> fantasy level the hand was played in
  for (const auto& seat : hand.start.m_info()) {
    EXPECT_EQ((*stacks)[seat.m_iseatno()].str(1), seat.m_iscore()) << "seat " << seat.m_iseatno();
    levels[seat.m_iseatno()] = seat.m_fantasy();
  }
  std::map<int, HandStrengthBp> hands;
  std::map<int, DataOfBigPinea> records;
  std::map<int, bigpinea::ScoredSeat> scored;
  for (const auto& view : hand.end.m_stinfo()) {
    hands[view.m_seatno()] = Rebuild(view);
    EXPECT_EQ(13, hands[view.m_seatno()].GetSelectCardsLen());
    EXPECT_EQ(hands[view.m_seatno()].IsSelfExplode(), view.m_selfexplode());
  }
  for (auto& [seat, rows] : hands) scored[seat] = {&rows, &records[seat]};
  bigpinea::ScorePairs(scored, decimal_double(1));
  std::map<int, bigpinea::Claim> claims;
  for (auto& [seat, record] : records) claims[seat] = {record.bet, (*stacks)[seat]};
  const std::map<int, fund_type> amounts = bigpinea::SettleClaims(claims, false);

  decimal_double fees;
  std::map<int, decimal_double> results;
  for (const auto& [seat, amount] : amounts) {
    const decimal_double fee =
        amount > decimal_double(0) ? ServiceFee(amount, kFeeRate, false) : decimal_double(0);
    fees += fee;
    results[seat] = amount - fee;
  }
  EXPECT_EQ(static_cast<size_t>(hand.score.m_seatinfo_size()), results.size());
  for (const auto& seat : hand.score.m_seatinfo()) {
    const int no = seat.m_iseatno();
    (*stacks)[no] += results[no];
    EXPECT_EQ(results[no].str(1), seat.m_itotalscore()) << "seat " << no;
    EXPECT_EQ((*stacks)[no].str(1), seat.m_finalscore()) << "seat " << no;
    EXPECT_EQ((records[no].bet).str(1), seat.m_bet()) << "seat " << no;
  }
  for (const auto& view : hand.end.m_stinfo()) {
    EXPECT_EQ(bigpinea::NextFantasyLevel(levels[view.m_seatno()], hands[view.m_seatno()]),
              view.m_fantasy())
        << "seat " << view.m_seatno();
  }
  return fees;
}

TEST_F(BigPineaE2eTest, AWholeGameSettlesEveryHandKeepsCardsPrivateAndPaysTheFeesToTheCreator) {
  ServerProcess server(endpoints(), sid_, GameServer());
  ASSERT_TRUE(server.Start());
  std::ostringstream transcript;
  const standin::BigPineaGame game =
      standin::PlayBigPineaGame(gateway_, players_, kHands, transcript);
  ASSERT_TRUE(game.left) << Tail(transcript.str()) << server.Log();
  EXPECT_TRUE(game.unparsed.empty()) << game.unparsed.front();
  ASSERT_GE(game.hands.size(), static_cast<size_t>(kHands));

  // Every hand settled as its end views say, each starting from the stacks the last one left.
  std::map<int, decimal_double> stacks;
  for (const auto& [mid, seat] : game.seats) stacks[seat] = decimal_double(100);
  decimal_double fees;
  for (const standin::BigPineaHand& hand : game.hands) {
    SCOPED_TRACE("hand " + std::to_string(&hand - &game.hands[0] + 1));
    fees += CheckHand(hand, &stacks);
  }

  // Stood up, each player got his last stack back; the creator got every fee; the three
  // funds together moved by nothing else.
  const decimal_double a = Fund(players_.a), b = Fund(players_.b), c = Fund(players_.creator);
  EXPECT_EQ((decimal_double(900) + stacks[game.seats.at(players_.a)]).str(1), a.str(1));
  EXPECT_EQ((decimal_double(900) + stacks[game.seats.at(players_.b)]).str(1), b.str(1));
  EXPECT_EQ((decimal_double(1000) + fees).str(1), c.str(1));
  EXPECT_EQ(decimal_double(3000).str(1), (a + b + c).str(1));
  EXPECT_EQ(0u, site_.ParkedFunds(sid_));

  // Every deal and confirmation carries its receiver's own cards only: a player's are all
  // among his seat's cards of that hand, the watching creator gets none.
  for (const standin::BigPineaHand& hand : game.hands) {
    std::map<int, std::set<std::string>> own;  // seat -> its rows and discards at the end
    for (const auto& view : hand.end.m_stinfo()) {
      for (const std::string& card : CardsOf(view)) own[view.m_seatno()].insert(card);
    }
    for (const auto* received : {&hand.deals, &hand.confirmations}) {
      for (const auto& [mid, views] : *received) {
        const auto seated = game.seats.find(mid);
        for (const auto& view : views) {
          if (seated == game.seats.end()) {
            EXPECT_TRUE(CardsOf(view).empty()) << mid << ": " << view.ShortDebugString();
            continue;
          }
          EXPECT_EQ(seated->second, view.m_seatno()) << mid << ": " << view.ShortDebugString();
          for (const std::string& card : CardsOf(view)) {
            EXPECT_EQ(1u, own[seated->second].count(card)) << mid << " got " << card;
          }
        }
      }
    }
    EXPECT_FALSE(hand.deals.at(players_.a).empty());
    EXPECT_FALSE(hand.deals.at(players_.creator).empty());
  }

  // Every record ran on the real schema, one hand row per hand.
  EXPECT_EQ(std::to_string(game.hands.size()),
            QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`game_log` WHERE `game_type` = "
                        "25 AND `mids` LIKE '%" +
                        std::to_string(players_.a) + "|%';"));
  server.Signal(SIGTERM);
  EXPECT_EQ(0, server.WaitExit(seconds(20))) << server.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

TEST_F(BigPineaE2eTest, AServerStoppedInTheMiddleOfAHandGivesBothStacksBackWhenItStartsAgain) {
  std::ostringstream transcript;
  {
    ServerProcess server(endpoints(), sid_, GameServer());
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(standin::WaitForServer(gateway_, transcript, nullptr));
    standin::ScriptedClient client(gateway_, transcript);
    standin::BigPineaGame game;
    ASSERT_TRUE(standin::OpenBigPineaTable(client, players_, &game))
        << Tail(transcript.str()) << server.Log();
    // The first turn: the hand is dealt and running, the stacks parked in Redis.
    ASSERT_TRUE(gateway_.WaitFor([&] {
      for (int mid : {players_.a, players_.b}) {
        for (const standin::Delivery& d : gateway_.ForPlayer(mid)) {
          if (d.cmd == proto_bigpinea::RspUserOperationBP) return true;
        }
      }
      return false;
    })) << server.Log();
    EXPECT_EQ(decimal_double(900).str(1), Fund(players_.a).str(1));
    EXPECT_EQ(2u, site_.ParkedFunds(sid_));
    server.Signal(SIGTERM);
    ASSERT_EQ(0, server.WaitExit(seconds(20))) << server.Log();
  }
  EXPECT_EQ(decimal_double(900).str(1), Fund(players_.b).str(1));

  ServerProcess again(endpoints(), sid_, GameServer());
  Serve(again);
  if (HasFatalFailure()) return;
  EXPECT_EQ(decimal_double(1000).str(1), Fund(players_.a).str(1));
  EXPECT_EQ(decimal_double(1000).str(1), Fund(players_.b).str(1));
  EXPECT_EQ(0u, site_.ParkedFunds(sid_));
  EXPECT_EQ(decimal_double(1000).str(1), Fund(players_.creator).str(1));
  again.Signal(SIGTERM);
  EXPECT_EQ(0, again.WaitExit(seconds(20))) << again.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

// A top-up granted during a hand is taken from the club fund at once and waits for the next
// hand; a server stopped between the hands gives it back with the stack.
TEST_F(BigPineaE2eTest, AServerStoppedBetweenHandsGivesBackTheStacksAndAPendingTopUp) {
  std::ostringstream transcript;
  standin::BigPineaGame game;
  {
    ServerProcess server(endpoints(), sid_, GameServer());
    ASSERT_TRUE(server.Start());
    standin::BigPineaPlan plan;
    plan.hands = 1;
    plan.leave = false;
    plan.top_up = 50;
    game = standin::PlayBigPineaGame(gateway_, players_, plan, transcript);
    ASSERT_TRUE(game.played) << Tail(transcript.str()) << server.Log();
    ASSERT_EQ(1u, game.hands.size());
    EXPECT_EQ(decimal_double(850).str(1), Fund(players_.a).str(1)) << "buy-in and top-up taken";
    server.Signal(SIGTERM);
    ASSERT_EQ(0, server.WaitExit(seconds(20))) << server.Log();
  }
  std::map<int, decimal_double> stacks;  // seat -> stack after the hand
  for (const auto& seat : game.hands[0].score.m_seatinfo()) {
    stacks[seat.m_iseatno()] = decimal_double(std::stod(seat.m_finalscore()));
  }
  const decimal_double stack_a = stacks[game.seats.at(players_.a)];
  const decimal_double stack_b = stacks[game.seats.at(players_.b)];

  ServerProcess again(endpoints(), sid_, GameServer());
  ASSERT_TRUE(again.Start());
  // His stack and the 50 waiting for the next hand. The refund deletes each record only after
  // its credit, so the funds may be right a moment before the last record is gone.
  EXPECT_TRUE(gateway_.WaitFor(
      [&] {
        return Fund(players_.a) == decimal_double(900) + stack_a &&
               Fund(players_.b) == decimal_double(900) + stack_b &&
               site_.ParkedFunds(sid_) == 0u;
      },
      seconds(30)))
      << Fund(players_.a) << " " << Fund(players_.b) << " parked records "
      << site_.ParkedFunds(sid_) << again.Log();
  EXPECT_EQ(decimal_double(3000).str(1),
            (Fund(players_.a) + Fund(players_.b) + Fund(players_.creator)).str(1));
  again.Signal(SIGTERM);
  EXPECT_EQ(0, again.WaitExit(seconds(20))) << again.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

}  // namespace
}  // namespace e2e
