// The round's records in the play-log database and the jackpot history.

#include "stakes_fixture.h"

namespace hundredtest {
namespace {

// Plays rounds in a room of the StakesTest fixture and checks what they leave behind: the
// statements written for the logger, and the rows that the play-log database then holds. Setup
// comes before play throughout: the deal, the fund row and the names are in place before the clock
// is moved to the results, which is when the round is recorded. The history tests work the other
// way round, putting prize rows into the table themselves and asking the room for them as a player
// would.
constexpr int kPersona = 9100077;

class RecordsTest : public StakesTest {
 protected:
  // One text column of the first row `sql` reads; empty when there is none.
  std::string ReadText(const std::string& sql, const char* column) {
    // A null result, no row and an empty column all come back as empty text, so a caller should
    // expect a text that is not empty, or a missing row would pass for a match.
    auto rows = DataLayer::getInstance()->Query(sql);
    return rows == nullptr || rows->RowCount() == 0 ? "" : rows->GetItemString(0, column);
  }
};

TEST_F(RecordsTest, ARoundWithoutStakesWritesOnlyTheDealRow) {
  StackDeal({kKings, kAces, kNineHigh1, kNineHigh2, kNineHigh3});
  SetConfigRow(kFund);
  RoomUnderTest* room = OpenRoom();
  Members(room, {1001}, 500);
  AdvanceTo(RoundAt(1, kResults));
  // The deal is recorded once even though nobody staked. Member 1001 is in the room and still gets
  // no row below: stakes, not presence, bring the member, game and room records.
  EXPECT_EQ(1u, StatementsWith({"texas_hundred_player_log", ", 5, '', 'pos:1|"}).size());
  EXPECT_TRUE(StatementsWith({"player_texas_hundred_log"}).empty());
  EXPECT_TRUE(StatementsWith({"`game_log`"}).empty());
  EXPECT_TRUE(StatementsWith({"`room_log`"}).empty());
}

TEST_F(RecordsTest, ARoundWithStakesRecordsMembersBankerRoomAndRoundVerbatim) {
  // The first hand is the banker's pair of kings. The four nines after it lie on area 2 and beat
  // him; area 3 holds only a ten-high and loses.
  StackDeal({kKings, "9s 9h 9d 9c 2s", "2c 3d 5h 7s Tc", "2d 3h 4s 6c Td", "2h 3s 5c 7d Jh"});
  SetConfigRow(kFund, {{"jackpot", "1000"}});
  AddPersona(kPersona, kFund, 5000, "House");
  RoomUnderTest* room = OpenRoom();
  // The quote and the backslash would end or alter an SQL text if written unescaped. Both names
  // are read back from the tables below, since only the stored value shows that they survived.
  const std::string room_name = "Bob's \\ table";
  room->GetPlayType().mutable_m_dezhou()->set_m_room_name(room_name);
  const auto [p, q] = Pair(Members(room, {1001, 1002}, 500));
  const std::string winner = "O'Neil \\ the \"first\"";
  p->login_data().set_nickname(winner);
  AdvanceTo(RoundAt(1, kBetting));
  // The banker's row and the game's list of ids below depend on the persona holding the bank, so
  // the test stops here if someone else does.
  ASSERT_EQ(kPersona, room->dealer_info().Playerid);
  ASSERT_EQ(0, Bet(p, 10, {{2, "10"}}).err());
  ASSERT_EQ(0, Bet(q, 20, {{3, "20"}}).err());
  AdvanceTo(RoundAt(1, kResults));
  // The checks below look for the text of statements, which alone does not show that the database
  // accepted them; this does.
  ASSERT_TRUE(logger_->Errors().empty()) << logger_->Failures();

  // Member rows (result = return less stake, six decimals) and the persona banker's row.
  EXPECT_EQ(1u, StatementsWith({"player_texas_hundred_log", "VALUE(" + std::to_string(room->GetDeskID()) +
                                                                ", 1001, 8, ", ", 60.000000, '"})
                    .size());
  // The stake of 20 on the losing area returns nothing, hence -20. The winner's 60 above is the 10
  // won on his stake of 10 plus a prize of 50, 5 % of the jackpot of 1000.
  EXPECT_EQ(1u, StatementsWith({"player_texas_hundred_log", ", 1002, 8, ", ", -20.000000, '"}).size());
  EXPECT_EQ(1u, StatementsWith({"player_texas_hundred_log", ", 9100077, 8, ", "' ,'"}).size());
  // The ids are joined with a bar after each one, the last included, and the banker comes after
  // the members.
  EXPECT_EQ(1u, StatementsWith({"`game_log`", "'1001|1002|9100077|'"}).size());
  const std::string desk = std::to_string(room->GetDeskID());
  EXPECT_EQ(room_name, ReadText("SELECT `room_name` FROM `vantor_play_log`.`room_log` WHERE "
                                "`desk_guid` = " + desk,
                                "room_name"));
  // The table may hold older prizes of the same member, so the newest row is the one read.
  EXPECT_EQ(winner, ReadText("SELECT `prize_name` FROM `vantor_play_log`.`texas_hundred_prize_log` "
                             "WHERE `mid` = 1001 ORDER BY `id` DESC LIMIT 1",
                             "prize_name"));
}

// The number of prizes stored and the sizes of the pages expected for them, at most 50 to a page.
// 100 rows make two full pages with no empty third.
struct PagesCase {
  int rows;
  std::vector<int> page_sizes;
};

// The cases run at the same time in separate processes and share the gold rooms' history rows:
// each holds a named lock of the database while it uses them (released with the connection if
// the test dies).
class PrizeHistoryTest : public RecordsTest, public ::testing::WithParamInterface<PagesCase> {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // Without a working base fixture there is no point in waiting for the lock; the base's skip or
    // failure stands as the result.
    if (IsSkipped() || HasFatalFailure()) return;
    auto locked = DataLayer::getInstance()->Query("SELECT GET_LOCK('vantor_hundred_prizes', 60)");
    // GET_LOCK gives 1 when the lock is held and 0 when the 60 seconds run out; going on without
    // it would let another process delete or add rows in the middle of a test.
    ASSERT_TRUE(locked != nullptr && locked->RowCount() == 1 && locked->GetItemLong(0, 0) == 1);
  }
  // The test framework calls this even when SetUp stopped early; releasing a lock that is not held
  // changes nothing in the database.
  void TearDown() override {
    DataLayer::getInstance()->Query("SELECT RELEASE_LOCK('vantor_hundred_prizes')");
    RecordsTest::TearDown();
  }
};

TEST_P(PrizeHistoryTest, SendsEveryPageAtOnce) {
  const PagesCase& c = GetParam();
  // Gold rooms' history: no other test pays a gold jackpot.
  Sql("DELETE FROM `vantor_play_log`.`texas_hundred_prize_log` WHERE `room_type` = 1");
  // Row i is dated i minutes back, so member 5000 is the newest and the expected order does not
  // depend on the order of insertion.
  for (int i = 0; i < c.rows; ++i) {
    Sql("INSERT INTO `vantor_play_log`.`texas_hundred_prize_log` (`mid`, `prize_ranking`, "
        "`prize_reward`, `prize_name`, `room_type`, `log_time`) VALUES (" +
        std::to_string(5000 + i) + ", 18, 12.5, 'w', 1, NOW() - INTERVAL " + std::to_string(i) +
        " MINUTE)");
  }
  SetConfigRow(kGold);
  RoomUnderTest* room = OpenRoom(kGold);
  FakePlayer* p = Members(room, {1001}, 500)[0];
  // One request without a page number brings all the pages.
  Send(p, proto_hundred::ReqPrizeHistoryList, proto_hundred::CProtoReqPrizeHistoryList());
  const auto pages =
      p->Received<proto_hundred::CProtoRspPrizeHistoryList>(proto_hundred::RspPrizeHistoryList);
  const int total = static_cast<int>(c.page_sizes.size());
  // An empty history is still answered, with one message of zero entries and zero total pages, so
  // the player is not left waiting. The count is asserted because the code below indexes into the
  // pages.
  ASSERT_EQ(c.rows == 0 ? 1 : total, static_cast<int>(pages.size()));
  for (int i = 0; i < total; ++i) {
    EXPECT_EQ(c.page_sizes[i], pages[i].m_listinfo_size()) << "page " << i + 1;
    EXPECT_EQ(i + 1, pages[i].m_curpage());
    EXPECT_EQ(total, pages[i].m_totalpages());
  }
  if (c.rows == 0) {
    EXPECT_EQ(0, pages[0].m_listinfo_size());
    EXPECT_EQ(0, pages[0].m_totalpages());
  } else {
    EXPECT_EQ(5000, pages[0].m_listinfo(0).m_iprizewinner()) << "newest first";
    EXPECT_EQ("12", pages[0].m_listinfo(0).m_iprizeaward()) << "gold rooms show whole units";
  }
}

// The row count forms the test's name, so two cases with the same count would clash.
INSTANTIATE_TEST_SUITE_P(Rows, PrizeHistoryTest,
                         ::testing::Values(PagesCase{120, {50, 50, 20}}, PagesCase{100, {50, 50}},
                                           PagesCase{0, {}}),
                         [](const ::testing::TestParamInfo<PagesCase>& info) {
                           return "Rows" + std::to_string(info.param.rows);
                         });

// A plain test on the parameterized fixture, which it uses for its lock; GetParam has no value
// here and must not be called.
TEST_F(PrizeHistoryTest, IsReadAtMostOnceARound) {
  Sql("DELETE FROM `vantor_play_log`.`texas_hundred_prize_log` WHERE `room_type` = 1");
  auto add_prize = [this](int mid) {
    Sql("INSERT INTO `vantor_play_log`.`texas_hundred_prize_log` (`mid`, `prize_ranking`, "
        "`prize_reward`, `prize_name`, `room_type`, `log_time`) VALUES (" +
        std::to_string(mid) + ", 19, 30, 'w', 1, NOW())");
  };
  auto entries = [this](FakePlayer* player) {
    // Earlier answers are dropped first, so that Last can only find the answer to this request.
    player->ClearReceived();
    Send(player, proto_hundred::ReqPrizeHistoryList, proto_hundred::CProtoReqPrizeHistoryList());
    return player->Last<proto_hundred::CProtoRspPrizeHistoryList>(
                      proto_hundred::RspPrizeHistoryList)
        .m_listinfo_size();
  };
  add_prize(5000);
  SetConfigRow(kGold);
  RoomUnderTest* room = OpenRoom(kGold);
  FakePlayer* p = Members(room, {1001}, 500)[0];
  AdvanceTo(RoundAt(1, kBetting));
  EXPECT_EQ(1, entries(p));
  // Added after the round's first request: the second answer still has 1 entry, and the new row
  // shows up only once round 2 has begun.
  add_prize(5001);
  EXPECT_EQ(1, entries(p)) << "the rows read this round";
  AdvanceTo(RoundAt(2, kBetting));
  EXPECT_EQ(2, entries(p)) << "read again in the next round";
}

TEST(PrizeTimeText, DropsTheYear) {
  // The year and its dash go, while the seconds stay.
  EXPECT_EQ("03-04 05:06:07", HundredRoom::PrizeTimeText("2020-03-04 05:06:07"));
}

}  // namespace
}  // namespace hundredtest
