// A whole hold'em game through the real server program: a club's creator opens a fund table,
// two members buy in with his approval and play two hands heads-up (a fold, then an all-in
// run out to a showdown) and leave. The stacks, the club funds and the fees follow from the
// cards shown, nobody sees another's hole cards, and every record runs on the real schema. A
// server stopped in the middle of a hand gives every stack back when it starts again, and a
// Redis outage while a hand settles creates no money.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/RedisClient.h"
#include "Common/decimal_double.h"
#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "Common/helper.h"
#include "dezhou/DeZhou_Compare.h"
#include "e2e/holdem_fixture.h"
#include "e2esupport/server_process.h"
#include "poker/CardFactory.h"
#include "tools/holdem_session.h"
#include "tools/scripted_client.h"
#include "tools/table_creation.h"

namespace e2e {
namespace {

using std::chrono::seconds;

// Who takes hand two's pot, judged from the hole cards shown and the board.
enum class Winner { kA, kB, kSplit };

Winner Judge(const std::vector<std::string>& a, const std::vector<std::string>& b,
             const std::vector<std::string>& board) {
  auto cards = [](const std::vector<std::string>& names) {
    Cards out;
    for (const std::string& name : names) out.push_back(CardFactory::MakePokerCard(name));
    return out;
  };
  const Cards a_hole = cards(a), b_hole = cards(b), shared = cards(board);
  const GameLogicDZ logic;
  const uint32_t a_key = logic.StrengthKey(&a_hole, &shared);
  const uint32_t b_key = logic.StrengthKey(&b_hole, &shared);
  return a_key > b_key ? Winner::kA : b_key > a_key ? Winner::kB : Winner::kSplit;
}

// The money after the session for each outcome of hand two. Hand one leaves A 201.9 (a net
// 2 less a fee of 0.1, all of it booked for A: the losers' half, 0.05, is no tenth) and B
// 198.0; B's all-in of 198 is called, and the winner of the 396 pays 5 % of his net 198, 9.9,
// to the creator, booked as 5.0 for the winner and 4.9 for the loser; a split pot pays no fee.
struct Expected {
  const char* a_stack;
  const char* b_stack;
  const char* a_fund;
  const char* b_fund;
  const char* c_fund;
  const char* a_fee_rows;  // the fee records of A and B: what each is booked as paying
  const char* b_fee_rows;
};

Expected ExpectedFor(Winner winner) {
  switch (winner) {
    case Winner::kA:
      return {"390.0", "0.0", "1190.0", "800.0", "1010.0", "-5.1", "-4.9"};
    case Winner::kB:
      return {"3.9", "386.1", "803.9", "1186.1", "1010.0", "-5.0", "-5.0"};
    case Winner::kSplit:
      break;
  }
  return {"201.9", "198.0", "1001.9", "998.0", "1000.1", "-0.1", "0.0"};
}

TEST_F(HoldemE2eTest, TwoHandsSettleFromTheCardsShownWithEveryRecordRun) {
  ServerProcess server(endpoints(), sid_, GameServer());
  ASSERT_TRUE(server.Start());
  std::ostringstream log;
  const standin::HoldemGame game = standin::PlayHoldemSession(gateway_, players_, log);
  ASSERT_TRUE(game.ok()) << game.failure << "\n" << log.str();
  const int a = players_.a, b = players_.b, c = players_.creator;

  // Hand one: A deals and raises to 10, B folds; A's net 2 pays a fee of 0.1.
  const auto first =
      site_.Replies<proto_dezhou::CProtoNotifyStartGameDZ>(a, proto_dezhou::NotifyStartGameDZ);
  ASSERT_EQ(2u, first.size());
  EXPECT_EQ(1, first[0].m_idealer());
  EXPECT_EQ(2, first[1].m_idealer());
  const auto result =
      site_.Replies<proto_dezhou::CProtoNotifyCalScoreDZ>(a, proto_dezhou::NotifyCalScoreDZ);
  ASSERT_EQ(2u, result.size());
  ASSERT_EQ(1, result[0].m_score_size());
  EXPECT_EQ(1, result[0].m_score(0).m_iseatno());
  EXPECT_EQ("201.9", result[0].m_score(0).m_itotalscore());
  EXPECT_EQ((std::map<int, std::string>{{1, "201.9"}, {2, "198.0"}}), game.stacks_after_first);
  for (int mid : {a, b}) {
    const auto offers = site_.Replies<proto_dezhou::CProtoNotifyCanShowRemainCard>(
        mid, proto_dezhou::NotifyCanShowRemainCard);
    ASSERT_FALSE(offers.empty()) << mid;
    EXPECT_EQ("400.0", offers[0].cost()) << mid;
  }
  EXPECT_FALSE(
      site_.Replies<proto_dezhou::CProtoNotifyShowHandCard>(a, proto_dezhou::NotifyShowHandCard)
          .empty());

  // Hand two: the outcome follows from the cards shown.
  ASSERT_EQ(2u, game.shown.size());
  ASSERT_EQ(5u, game.board.size());
  const Winner winner = Judge(game.shown.at(1), game.shown.at(2), game.board);
  const Expected expected = ExpectedFor(winner);
  SCOPED_TRACE("A shows " + game.shown.at(1)[0] + game.shown.at(1)[1] + ", B shows " +
               game.shown.at(2)[0] + game.shown.at(2)[1]);
  EXPECT_EQ(expected.a_stack, game.stacks_after_second.at(1));
  EXPECT_EQ(expected.b_stack, game.stacks_after_second.at(2));
  EXPECT_EQ(expected.a_fund, Fund(a));
  EXPECT_EQ(expected.b_fund, Fund(b));
  EXPECT_EQ(expected.c_fund, Fund(c));

  // The three funds' total moves only by the fees credited to the creator.
  const std::string room = Id(game.room);
  const std::string fees = Booked(c, room, 17);
  EXPECT_NEAR(std::stod(Fund(c)) - 1000.0, std::stod(fees), 1e-6);
  // The fee records book on the players exactly what the creator received.
  EXPECT_EQ(expected.a_fee_rows, Booked(a, room, 17));
  EXPECT_EQ(expected.b_fee_rows, Booked(b, room, 17));
  EXPECT_EQ("3000.0", ClubMoney());
  EXPECT_TRUE(ParkedKeys().empty());

  // Each view of the cards carries its receiver's hole cards and nobody else's: the seated
  // players' views of one hand agree with each other and with the showdown, the creator, who
  // watches, sees none.
  const std::map<int, int> seat_of = {{a, 1}, {b, 2}, {c, 0}};
  std::map<int, std::map<int, std::vector<std::string>>> hole;  // hand -> seat -> cards
  for (const auto& [mid, views] : game.views) {
    ASSERT_FALSE(views.empty()) << mid;
    for (const standin::HoldemCardView& view : views) {
      EXPECT_EQ(seat_of.at(mid), view.seat) << mid;
      if (mid == c) {
        EXPECT_TRUE(view.hole.empty());
        continue;
      }
      ASSERT_EQ(2u, view.hole.size()) << mid;
      auto [kept, fresh] = hole[view.hand].emplace(view.seat, view.hole);
      EXPECT_EQ(kept->second, view.hole) << mid << " hand " << view.hand;
    }
  }
  ASSERT_EQ(2u, hole[1].size());
  for (const std::string& card : hole[1][1]) {
    EXPECT_EQ(hole[1][2].end(), std::find(hole[1][2].begin(), hole[1][2].end(), card));
  }
  EXPECT_EQ(game.shown, hole[2]);

  // Every record ran: the room, each hand, the players' rows, the buy-ins, refunds and fees.
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
  EXPECT_EQ("1", QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`room_log` WHERE `roomid` = " +
                             room + " AND `creater_mid` = " + Id(c) + ";"));
  EXPECT_EQ("2",
            QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`game_log` WHERE `room_id` = " +
                        room + " AND `creater_mid` = " + Id(c) + ";"));
  for (int mid : {a, b}) {
    EXPECT_NE("0", QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`player_room_log` WHERE "
                               "`roomid` = " +
                               room + " AND `mid` = " + Id(mid) + ";"));
    EXPECT_EQ("-200.0", Booked(mid, room, 3)) << mid;
    const std::string stack = mid == a ? expected.a_stack : expected.b_stack;
    EXPECT_EQ(stack, Booked(mid, room, 4)) << mid;
    // The day's statistics count both hands and their profit, the stack less the buy-in.
    EXPECT_EQ("2|" + (decimal_double(std::stod(stack)) - decimal_double(200)).str(1),
              QueryScalar("SELECT CONCAT(`game_count`, '|', `score`) FROM "
                          "`vantor_app_log`.`record_log` WHERE `mid` = " +
                          Id(mid) + " AND `club_id` = " + Id(players_.club) + ";"))
        << mid;
  }

  server.Signal(SIGTERM);
  EXPECT_EQ(0, server.WaitExit(seconds(20))) << server.Log();
}

// A room name is the client's text, sent in any bytes: the room's record carries it made valid
// UTF-8, so that the logger stores the row instead of refusing it whole.
TEST_F(HoldemE2eTest, ARoomNamedInBytesThatAreNotUtf8IsRecordedWithItsNameMadeValid) {
  const int c = players_.creator;
  Sql("DELETE FROM `vantor_play_log`.`room_log` WHERE `creater_mid` = " + Id(c) + ";");
  ServerProcess server(endpoints(), sid_, GameServer());
  Serve(server);
  if (HasFatalFailure()) return;
  standin::TableCreation table;
  table.club = players_.club;
  table.name = "caf\xE9 \xF0\x9F\x82 \xE4\xB8\xAD'";
  const proto::CProtoReqCreateCsRoom create = standin::TableCreationRequest(table);
  gateway_.SendClientRequest(c, proto::ReqCreateCsRoom, &create);
  ASSERT_TRUE(site_.Await<proto::CProtoRspCreateCsRoom>(c, proto::RspCreateCsRoom, 1))
      << server.Log();
  const auto created = site_.Replies<proto::CProtoRspCreateCsRoom>(c, proto::RspCreateCsRoom)[0];
  ASSERT_EQ(0, created.m_errorcode());

  const std::string stored =
      "SELECT `room_name` FROM `vantor_play_log`.`room_log` WHERE "
      "`roomid` = " +
      Id(created.room_id()) + " AND `creater_mid` = " + Id(c) + ";";
  const std::string valid = "caf\xEF\xBF\xBD \xEF\xBF\xBD \xE4\xB8\xAD'";
  EXPECT_TRUE(gateway_.WaitFor([&] { return QueryScalar(stored) == valid; }))
      << QueryScalar(stored);
  server.Signal(SIGTERM);
  EXPECT_EQ(0, server.WaitExit(seconds(20))) << server.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

// The longest room name a room keeps: 128 characters as a column counts them, of every kind a
// client can send (a quote, a backslash, NUL, a byte that is no character, four-byte ones).
std::string LongestRoomName() {
  std::string name = std::string("'\\\0\x80", 4);
  for (int i = 0; i < 124; ++i) name += "\xF0\x9F\x82\xA1";
  return name;
}

// Texts of a room's options that no record could carry whole are refused when the room is
// created, before anything is charged or recorded; the server stays up and every record it sent
// runs.
TEST_F(HoldemE2eTest, OptionTextsLongerThanTheirRecordsAreRefusedAtCreation) {
  struct Case {
    const char* what;
    std::string name;
    std::string small_blind;
    std::string base_score;
  };
  std::string cjk;
  for (int i = 0; i < 3000; ++i) cjk += "\xE4\xB8\xAD";
  const Case cases[] = {
      {"a name of 300 ASCII characters", std::string(300, 'n'), "1", "0"},
      {"a name of 3,000 CJK characters (9,000 bytes)", cjk, "1", "0"},
      {"a name one character past the longest", LongestRoomName() + "x", "1", "0"},
      {"a name of 129 bytes that are no characters", std::string(129, '\x80'), "1", "0"},
      {"a small blind of 300 characters", "table", "1." + std::string(298, '0'), "0"},
      {"an ante of 9,000 characters", "table", "1", "0." + std::string(8998, '0')},
  };
  // A room free for every case, should one be opened.
  ASSERT_EQ("", site_.AddServer(sid_, 23, 8, standin::kHoldemSeats, standin::kHoldemSeats));
  ServerProcess server(endpoints(), sid_, GameServer());
  Serve(server);
  if (HasFatalFailure()) return;
  int creator = players_.b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a creator of its own: a room he opened would hold him.
    ++creator;
    Sql("REPLACE INTO `user` (`Id`, `Nike`, `NumsCard2`) VALUES (" + Id(creator) + ", 'e2e', 10);");
    Sql("REPLACE INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) VALUES (" +
        Id(players_.club) + ", " + Id(creator) + ", 0, 1000.0);");
    Sql("DELETE FROM `vantor_play_log`.`room_log` WHERE `creater_mid` = " + Id(creator) + ";");
    standin::TableCreation table;
    table.club = players_.club;
    table.name = c.name;
    table.base_score = c.base_score;
    proto::CProtoReqCreateCsRoom create = standin::TableCreationRequest(table);
    create.mutable_m_playtype()->mutable_m_dezhou()->set_m_small_blind(c.small_blind);
    ASSERT_EQ(1, gateway_.SendClientRequest(creator, proto::ReqCreateCsRoom, &create));
    ASSERT_TRUE(site_.Await<proto::CProtoRspCreateCsRoom>(creator, proto::RspCreateCsRoom, 1))
        << server.Log();
    EXPECT_EQ(proto::ERROR_OPTION_INVALID,
              site_.Replies<proto::CProtoRspCreateCsRoom>(creator, proto::RspCreateCsRoom)[0]
                  .m_errorcode());
    EXPECT_EQ("1000.0", Fund(creator));
  }
  server.Signal(SIGTERM);
  EXPECT_EQ(0, server.WaitExit(seconds(20))) << server.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
  EXPECT_EQ(std::string::npos, server.Log().find("does not fit one packet"));
  EXPECT_EQ("0", QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`room_log` WHERE "
                             "`creater_mid` > " + Id(players_.b) + " AND `creater_mid` <= " +
                             Id(creator) + ";"));
}

// A room of the longest name plays a whole session: every record carrying the name runs, and
// stores the name as the client sent it, made valid UTF-8.
TEST_F(HoldemE2eTest, ASessionUnderTheLongestRoomNameRecordsEveryRowWithTheName) {
  players_.room_name = LongestRoomName();
  ServerProcess server(endpoints(), sid_, GameServer());
  ASSERT_TRUE(server.Start());
  std::ostringstream log;
  const standin::HoldemGame game = standin::PlayHoldemSession(gateway_, players_, log);
  ASSERT_TRUE(game.ok()) << game.failure << "\n" << log.str();
  server.Signal(SIGTERM);
  EXPECT_EQ(0, server.WaitExit(seconds(20))) << server.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
  EXPECT_EQ(std::string::npos, server.Log().find("does not fit one packet"));

  const std::string named = "`roomid` = " + Id(game.room) + " AND `room_name` = '" +
                            EscapeString(players_.room_name) + "'";
  EXPECT_EQ("1", QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`room_log` WHERE " +
                             named + " AND `creater_mid` = " + Id(players_.creator) + ";"));
  for (int mid : {players_.a, players_.b}) {
    EXPECT_EQ("1", QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`player_room_log` WHERE " +
                               named + " AND `mid` = " + Id(mid) + ";"))
        << mid;
  }
  EXPECT_EQ("2", QueryScalar("SELECT COUNT(*) FROM `vantor_play_log`.`game_log` WHERE "
                             "`room_id` = " + Id(game.room) + " AND `creater_mid` = " +
                             Id(players_.creator) + ";"));
}

TEST_F(HoldemE2eTest, AServerStoppedInAHandGivesEveryStackBackAtItsNextStart) {
  Table table(*this, endpoints());
  ASSERT_NO_FATAL_FAILURE(Open(table));
  ASSERT_TRUE(table.session.PlayFirstHand() && table.session.AwaitSecondHand())
      << table.session.game().failure << "\n"
      << table.log.str();
  // The second hand is dealt and waits for B: the stacks the first hand left are parked at the
  // table, not the buy-ins; the first hand's fee is the creator's already.
  ExpectFunds("in the second hand", "800.0", "800.0", "1000.1");
  EXPECT_EQ(2u, ParkedKeys().size());

  // The refunds ran before the server registered: each stack as the second hand found it.
  ExpectFundsAtTheNextStart(table.server, endpoints(), "1001.9", "998.0", "1000.1");
  EXPECT_TRUE(ParkedKeys().empty());
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

// Redis away while a hand settles: the fund records cannot follow the hand, so nobody is paid
// while his record still claims his stack of before it; once Redis is back the server puts the
// records right first, the players stand up paid once, and the next start finds nothing to
// refund. The club's money ends as the hand left it. The server runs on a Redis of the test's
// own that keeps its data, taken away and brought back as a crashed Redis would be.
TEST_F(HoldemE2eTest, ARedisOutageWhileAHandSettlesCreatesNoMoney) {
  OwnRedis own(true);
  std::string error;
  ASSERT_TRUE(OnOwnRedis(&own, &error)) << error;

  Table table(*this, own.ep);
  ASSERT_NO_FATAL_FAILURE(Open(table));
  own.server.Stop();
  ASSERT_TRUE(table.session.PlayFirstHand()) << table.session.game().failure << table.log.str();
  EXPECT_EQ(proto::ERROR_SERVER_REDIS_ERROR, StandUp(table.client, players_.a, 1))
      << "paid now, his record of 200 would be paid again";
  EXPECT_EQ("800.0", Fund(players_.a));

  ASSERT_TRUE(own.server.Start(&error)) << error;
  // The server is back on Redis within moments, long before the next hand would start.
  EXPECT_TRUE(StandsUpOnceRedisIsBack(table.client, players_.a, 1)) << table.log.str();
  EXPECT_TRUE(StandsUpOnceRedisIsBack(table.client, players_.b, 2)) << table.log.str();
  EXPECT_EQ("1001.9", Fund(players_.a));
  EXPECT_EQ("998.0", Fund(players_.b));
  EXPECT_TRUE(own.records.Call({"KEYS", "PLAYINY_FUND:*"}).AsArray().empty());
  ExpectFundsAtTheNextStart(table.server, own.ep, "1001.9", "998.0", "1000.1");
}

}  // namespace
}  // namespace e2e
