// The players shown at the table at every round start: the three richest, the three biggest net
// winners of the last round not shown yet, and the banker last.

#include <vector>

#include "hundred_fixture.h"

namespace hundredtest {
namespace {

class ShownPlayersTest : public HundredTest {};

TEST_F(ShownPlayersTest, TycoonsLuckyStarsAndTheBankerLast) {
  RoomUnderTest* room = OpenRoom();
  struct Member {
    int mid;
    double fund;
    double bet;  // last round's stake and gross return; a net win is their difference
    double won;
  };
  const Member members[] = {
      {1001, 90000, 0, 5000},  // the banker: the richest and the biggest winner
      {1002, 50000, 0, 1000},  // tycoon 1 and a winner: never also a lucky star
      {1003, 40000, 0, 0},     // tycoon 2
      {1004, 30000, 0, 0},     // tycoon 3
      {1005, 20000, 0, 0},     // fourth richest: not shown
      {1006, 1000, 100, 600},  // lucky star 1: net 500
      {1007, 500, 100, 200},   // lucky star 2: net 100
      {1008, 400, 50, 100},    // lucky star 3: net 50
      {1009, 300, 10, 20},     // fourth net winner: not shown
      {1010, 200, 100, 100},   // net 0: never a lucky star
  };
  std::vector<FakePlayer*> players;
  for (const Member& m : members) {
    players.push_back(Player(m.mid, m.fund));
    Join(players.back(), room);
  }
  AdvanceTo(5);
  Send(players[0], proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
  AdvanceTo(33);
  for (const Member& m : members) room->LastRound(m.mid, m.bet, m.won);
  AdvanceTo(37);

  auto start = players[5]->Last<proto_hundred::CProtoNotifyStartGameHR>(
      proto_hundred::NotifyStartGameHR);
  struct Shown {
    int mid, identity, rank;
  };
  const Shown expected[] = {{1002, 2, 1}, {1003, 2, 2}, {1004, 2, 3}, {1006, 3, 1},
                            {1007, 3, 2}, {1008, 3, 3}, {1001, 1, 0}};
  ASSERT_EQ(7, start.m_tableplayerinfo_size());
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const auto& entry = start.m_tableplayerinfo(i);
    EXPECT_EQ(expected[i].mid, entry.m_imid());
    EXPECT_EQ(expected[i].identity, entry.m_iidentity());
    EXPECT_EQ(expected[i].rank, entry.m_irank());
    EXPECT_EQ("p" + std::to_string(expected[i].mid), entry.m_iname());
  }
  EXPECT_EQ("50000.0", start.m_tableplayerinfo(0).m_iclubfund());
  EXPECT_EQ("1000.0", start.m_tableplayerinfo(3).m_iclubfund()) << "a lucky star's fund";
  EXPECT_EQ(decimal_double(90000), room->table_cap()) << "the banker's fund caps the table";
  EXPECT_EQ(7u, room->shown_players().size());
}

TEST_F(ShownPlayersTest, ARoundWithoutNetWinnersShowsNoLuckyStar) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* a = Player(1001, 100);
  FakePlayer* b = Player(1002, 200);
  Join(a, room);
  Join(b, room);
  room->LastRound(1001, 50, 50);
  room->LastRound(1002, 50, 0);
  AdvanceTo(5);
  auto start = a->Last<proto_hundred::CProtoNotifyStartGameHR>(proto_hundred::NotifyStartGameHR);
  ASSERT_EQ(3, start.m_tableplayerinfo_size());
  EXPECT_EQ(1002, start.m_tableplayerinfo(0).m_imid());
  EXPECT_EQ(1001, start.m_tableplayerinfo(1).m_imid());
  EXPECT_EQ(2, start.m_tableplayerinfo(1).m_iidentity());
  EXPECT_EQ(1, start.m_tableplayerinfo(2).m_iidentity()) << "the system banker";
  EXPECT_EQ("10000.0", start.m_tableplayerinfo(2).m_iclubfund()) << "the configured banker's fund";
}

TEST_F(ShownPlayersTest, AGoldRoomShowsWholeAmounts) {
  RoomUnderTest* room = OpenRoom(kGold);
  FakePlayer* a = Player(1001, 1234);
  Join(a, room);
  AdvanceTo(5);
  auto start = a->Last<proto_hundred::CProtoNotifyStartGameHR>(proto_hundred::NotifyStartGameHR);
  EXPECT_EQ("1234", start.m_tableplayerinfo(0).m_iclubfund());
  EXPECT_EQ(std::vector<int>({10, 50, 100, 500}),
            std::vector<int>(start.m_basescore().begin(), start.m_basescore().end()));
  EXPECT_EQ("0", start.m_gameconfig().m_ipripool());
  EXPECT_EQ(3000, start.m_gameconfig().m_ibanupmin());
  EXPECT_EQ(2, start.m_timelen());
  EXPECT_EQ(1, start.m_dealercount());
}

}  // namespace
}  // namespace hundredtest
