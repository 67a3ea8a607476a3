// The room pool: first-in first-out allocation, reserved numbers, owners' limits, an empty
// pool, Redis that collides, fails or answers too late, and the stop with dismissal.
#include <gtest/gtest.h>

#include "db/DataLayer.h"
#include "harness/manual_room_clock.h"
#include "pooled_rooms_fixture.h"
#include "vantor2/timer_wrapper.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/private_redis_server.h"

namespace {

using namespace roompooltest;
using roomtest::StandInRoom;
using testsupport::Eventually;

// The tests reach the pool through the manager in `mgr_`, which `Start` sets up with kHoldem
// rooms. The reservations of room numbers are read straight from Redis beside it, so a test sees
// them as another server would.
class RoomPoolTest : public PooledRoomsTest {
 protected:
  void Start(int rooms, RoomNumbers::Draw draw = RoomNumbers::Draw()) {
    PooledRoomsTest::Start(rooms, kHoldem, std::move(draw));
  }

  std::string Holder(int number) {
    std::string server, type;
    redis_.hget(RoomNumbers::Key(number), "server_id", server);
    redis_.hget(RoomNumbers::Key(number), "play_type", type);
    return server + "/" + type;
  }
};

// A stop by signal leaves the stacks of private club rooms parked as well, and the records of
// every club room of the run: the start-up clearing refunds every parked amount of this
// server, whatever its club, and unlists every room of the last run, of this server only.
TEST_F(RoomPoolTest, TheStartUpClearingSettlesEverythingTheLastRunLeft) {
  // The ledger starts at 1 for player 601 and at 0 for player 602, so the sums below tell a refund
  // added to a balance from one that overwrote it: 1 + 8.5 = 9.5 and 0 + 3 = 3.
  ledger_.SetFund(601, 40, 1);
  ledger_.SetFund(602, 41, 0);
  const std::string sid = std::to_string(g_server_id);
  Given({"HSET", CRedisWrapper::kKey_PlayFund + ":" + sid + ":40:601:0", "player", "601",
         "clubid", "40", "fund", "8.5", "gold_type", "0"});
  Given({"HSET", CRedisWrapper::kKey_PlayFund + ":" + sid + ":41:602:0", "player", "602",
         "clubid", "41", "fund", "3", "gold_type", "0"});
  const std::string ours = CRedisWrapper::kKey_ClubRooms + sid + "|40|0|111111|601";
  // The other server's id is ours with a 0 appended, 5 and 50 for instance, so a clearing that
  // matched the id as a bare prefix, without the separator after it, would take this key too.
  const std::string theirs = CRedisWrapper::kKey_ClubRooms + sid + "0|40|0|222222|601";
  Given({"SET", ours, "x"});
  Given({"SET", theirs, "x"});
  Sql("INSERT INTO club_news (club_id, server_id, room_id, room_end) VALUES (40, " + sid +
      ", 111111, 0), (40, " + sid + ", 333333, 1), (40, " + sid + "0, 222222, 0)");
  Start(1);
  EXPECT_TRUE(ledger_.calls().empty());  // building the pool moves no money
  mgr_->ClearPreviousRun();
  EXPECT_EQ(fund_type(9.5), ledger_.Fund(601, 40));
  EXPECT_EQ(fund_type(3), ledger_.Fund(602, 41));
  EXPECT_TRUE(Keys(CRedisWrapper::kKey_PlayFund + ":" + sid + ":*").empty());
  EXPECT_TRUE(Keys(ours).empty());
  EXPECT_EQ(std::vector<std::string>{theirs}, Keys(theirs));
  Given({"DEL", theirs});
  // The ended room's row stays as history; the other server's stays listed.
  auto rows = layer_.Query("SELECT room_id FROM club_news ORDER BY room_id");
  ASSERT_NE(nullptr, rows);
  ASSERT_EQ(2, rows->RowCount());
  EXPECT_EQ(222222, rows->GetItemLong(0, "room_id"));
  EXPECT_EQ(333333, rows->GetItemLong(1, "room_id"));
}

TEST_F(RoomPoolTest, APlayTypeWithoutARoomKindFailsTheStart) {
  ServerRow(99, 2);
  mgr_ = MakeMgr();
  testsupport::LogCapture log;
  EXPECT_EQ(-1, mgr_->Initialize(core_.KickCallback(), nullptr));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "no room kind, play_type:99")) << log.Dump();
}

// The jackpot pool hands what the tables collected to the shared pool a minute after the
// start, on the manager's clock.
TEST_F(RoomPoolTest, TheJackpotPoolSynchronisesAMinuteAfterTheStart) {
  roomtest::ManualRoomClock clock;
  clock_ = &clock;
  Start(1);
  mgr_->GetAwardPoolMgr().UpdateAwardPool(7);
  // The timer is due at 60 seconds: after 59 the 7 is still in the local pool, and one more second
  // moves it out, so the two checks pin the delay from both sides.
  clock.AdvanceSeconds(59);
  mgr_->timers().FireDue();
  EXPECT_EQ(7, mgr_->GetAwardPoolMgr().local_award_pool());
  clock.AdvanceSeconds(1);
  mgr_->timers().FireDue();
  EXPECT_EQ(0, mgr_->GetAwardPoolMgr().local_award_pool());
  DataLayer::Destroy();
}

// With four rooms and a, b, c taken, the queue holds the fourth alone; freeing a and b makes it
// fourth, a, b. The next three calls must return them in that order, and the count ends at 4
// because c was never freed.
TEST_F(RoomPoolTest, RoomsComeOutFirstInFirstOut) {
  Start(4);
  RoomInterface* a = Open(1);
  RoomInterface* b = Open(2);
  RoomInterface* c = Open(3);
  ASSERT_TRUE(a && b && c);
  mgr_->FreeRoom(a);
  mgr_->FreeRoom(b);
  RoomInterface* idle = Open(4);
  EXPECT_NE(idle, a);
  EXPECT_NE(idle, b);
  EXPECT_NE(idle, c);
  EXPECT_EQ(a, Open(5));
  EXPECT_EQ(b, Open(6));
  EXPECT_EQ(4, mgr_->GetCurrRoomCount());
}

TEST_F(RoomPoolTest, ARoomInUseHoldsAReservedNumberUntilFreed) {
  Start(2);
  RoomInterface* room = Open(1);
  ASSERT_NE(nullptr, room);
  const int number = room->GetID();
  EXPECT_GE(number, 100000);
  EXPECT_LE(number, 999999);
  EXPECT_EQ(room, mgr_->GetRoomObject(number));
  EXPECT_EQ(std::to_string(g_server_id) + "/23", Holder(number));
  EXPECT_EQ(std::set<int>{number}, mgr_->GetMyRooms(1));

  mgr_->FreeRoom(room);
  EXPECT_EQ(0, room->GetID());
  EXPECT_EQ(nullptr, mgr_->GetRoomObject(number));
  EXPECT_TRUE(mgr_->GetMyRooms(1).empty());
  EXPECT_TRUE(OurReservations().empty());
  EXPECT_EQ(0, mgr_->GetCurrRoomCount());
}

TEST_F(RoomPoolTest, FreeingARoomNotInUseChangesNothing) {
  Start(2);
  RoomInterface* room = Open(1);
  ASSERT_NE(nullptr, room);
  mgr_->FreeRoom(room);
  testsupport::LogCapture log;
  mgr_->FreeRoom(room);  // a second time: it must not enter the pool twice
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) FreeRoom|room not in use,roomid:0"));
  // Had the room entered the queue twice, there would be three entries for two rooms, and the
  // third Open would hand out a room already in use instead of nullptr.
  RoomInterface* first = Open(2);
  RoomInterface* second = Open(3);
  EXPECT_NE(first, second);
  EXPECT_EQ(nullptr, Open(4));
}

TEST_F(RoomPoolTest, OwnersAreHeldToTheirLimit) {
  // Eight rooms cover the seven the cases take (1, 1, 2 and 3), so a refusal here comes from the
  // limit and not from an empty pool. Each case has an owner of its own, so rooms held in one do
  // not count in the next.
  Start(8);
  struct Case {
    const char* name;
    uid_type mid;
    int rooms_held;
    int limit;
    int expected;
  } cases[] = {
      {"an owner holding none, limit 0", 11, 0, 0, 0},
      {"one held, limit 1", 12, 1, 1, -11},
      {"one held, limit 2", 13, 1, 2, 0},
      {"a negative limit never refuses", 14, 2, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.rooms_held; ++i) ASSERT_NE(nullptr, Open(c.mid));
    RoomInterface* room = nullptr;
    // -11 is the refusal by limit. An owner without rooms is served even at limit 0, so the rule
    // is not simply that the rooms held must stay below the limit.
    EXPECT_EQ(c.expected, mgr_->AllocEmptyRoom(c.mid, kHoldem, room, c.limit));
    EXPECT_EQ(c.expected == 0, room != nullptr);
  }
}

TEST_F(RoomPoolTest, OfficialClubsOwnTheirRooms) {
  Start(3);
  RoomInterface* room = nullptr;
  // The owner here is the club's id, 77, not a player. Two rooms remain pooled afterwards, so the
  // -11 below can come from the limit of 1 alone.
  ASSERT_EQ(0, mgr_->OfficialClubAllocEmptyRoom(77, kHoldem, room, 1));
  room->SetClubID(77);
  room->SetOfficialClubRoom(true);
  room->CreateRoom(0, 0, false);
  EXPECT_EQ(std::set<int>{room->GetID()}, mgr_->GetMyRooms(77));
  RoomInterface* second = nullptr;
  EXPECT_EQ(-11, mgr_->OfficialClubAllocEmptyRoom(77, kHoldem, second, 1));
  mgr_->FreeRoom(room);
  EXPECT_TRUE(mgr_->GetMyRooms(77).empty());
}

TEST_F(RoomPoolTest, AnEmptyPoolOrAPlayTypeWithoutOneGivesServerError) {
  Start(1);
  ASSERT_NE(nullptr, Open(1));
  testsupport::LogCapture log;
  RoomInterface* room = nullptr;
  EXPECT_EQ(-7, mgr_->AllocEmptyRoom(2, kHoldem, room, 10));
  EXPECT_EQ(nullptr, room);
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) AllocRoom|no available room,type23"));
  EXPECT_EQ(-7, mgr_->AllocEmptyRoom(2, 25, room, 10));  // no pool at all: no AllocRoom line
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) AllocRoom|"));
  EXPECT_EQ(2, log.Count(google::GLOG_ERROR, "(ERROR) AllocEmptyRoom|AllocRoom failed"));
  EXPECT_EQ(-7, mgr_->OfficialClubAllocEmptyRoom(9, kHoldem, room, 10));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) OfficialClubAllocEmptyRoom|AllocRoom failed"));
}

TEST_F(RoomPoolTest, ALotteryServerHasNoPool) {
  // Initialize succeeds for play type 27 though it has no pool, unlike play type 99 above; the
  // absence shows up at allocation, with the same -7 as an exhausted pool.
  ServerRow(27, 5);
  mgr_ = MakeMgr();
  ASSERT_EQ(0, mgr_->Initialize(core_.KickCallback(), nullptr));
  EXPECT_EQ(27, g_game_id);
  RoomInterface* room = nullptr;
  EXPECT_EQ(-7, mgr_->AllocEmptyRoom(1, 27, room, 10));
}

TEST_F(RoomPoolTest, ANumberHeldElsewhereIsDrawnAgain) {
  // The process id modulo 800000 gives a number from 100000 to 899999, so even held + 1 has six
  // digits, and processes running side by side on one Redis seldom pick the same one. Process id
  // 1234567 gives 534567.
  const int held = 100000 + getpid() % 800000;
  Given({"HSET", RoomNumbers::Key(held), "server_id", "1", "play_type", "24"});
  Start(1, Numbers({held, held + 1}));
  RoomInterface* room = Open(1);
  ASSERT_NE(nullptr, room);
  EXPECT_EQ(held + 1, room->GetID());
  EXPECT_EQ("1/24", Holder(held));
  bool ignored;
  redis_.del({RoomNumbers::Key(held)}, ignored);
}

// Two servers with Redis connections of their own draw the same number: the second one
// to ask gets its next draw.
TEST_F(RoomPoolTest, TwoManagersDrawingOneNumber) {
  const int contested = 100000 + getpid() % 800000;
  Start(1, Numbers({contested}));
  // Declared before `other`, which is given a pointer to it: locals are destroyed in reverse
  // order, so the connection outlives the manager using it.
  CRedisWrapper other_redis;
  redis_cfg cfg;
  cfg.host_ = endpoints().redis_host;
  cfg.port_ = endpoints().redis_port;
  cfg.password_ = endpoints().redis_password;
  other_redis.Init(cfg);
  RoomMgr::Services services;
  services.redis = &other_redis;
  services.db = &layer_;
  services.draw_room_number = Numbers({contested, contested + 1});
  RoomMgr other(ios_, services);
  ASSERT_EQ(0, other.Initialize(core_.KickCallback(), nullptr));

  // The order of these two allocations decides the outcome: the first reserves the contested
  // number, and the second manager finds it taken in Redis and goes on to contested + 1.
  RoomInterface* first = Open(1);
  RoomInterface* second = nullptr;
  ASSERT_EQ(0, other.AllocEmptyRoom(2, kHoldem, second, 10));
  EXPECT_EQ(contested, first->GetID());
  EXPECT_EQ(contested + 1, second->GetID());
  other.FreeRoom(second);
}

// Runs the manager against a Redis server of the test's own, which can be stopped or paused
// without disturbing other tests; the database stays the fixture's. Initialize comes last in
// SetUp, as it relies on the connection, the room kind and the server row being in place.
class RoomPoolPrivateRedisTest : public RoomPoolTest {
 protected:
  void SetUp() override {
    RoomPoolTest::SetUp();
    // An ASSERT that fails in the base SetUp ends that function alone, so this one has to check
    // for itself before going on.
    if (IsSkipped() || HasFailure()) return;
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    redis_cfg cfg = PrivateRedisCfg(server_);
    private_redis_.Init(cfg);
    RoomKinds::Register(kHoldem, MakeRoom, nullptr);
    ServerRow(kHoldem, 2);
    RoomMgr::Services services;
    services.redis = &private_redis_;
    services.db = &layer_;
    services.draw_room_number = [next = 456789]() mutable { return next++; };
    mgr_ = std::make_unique<RoomMgr>(ios_, services);
    core_.mgr = mgr_.get();
    ASSERT_EQ(0, mgr_->Initialize(core_.KickCallback(), nullptr));
  }

  // An error while asking counts as reserved, so the waiting test takes the number as gone once
  // Redis has answered so, and not while it is still out of reach.
  bool Reserved(int number) {
    bool exists = true;
    return private_redis_.exists({RoomNumbers::Key(number)}, exists) != 0 || exists;
  }

  testsupport::PrivateRedisServer server_;
  CRedisWrapper private_redis_;
};

TEST_F(RoomPoolPrivateRedisTest, RedisStoppedRefusesAndKeepsTheRoomPooled) {
  server_.Stop();
  RoomInterface* room = nullptr;
  // -24 is the answer when Redis fails, distinct from the -7 of an empty pool; no room, no count
  // and no owner entry may remain from the attempt.
  EXPECT_EQ(-24, mgr_->AllocEmptyRoom(1, kHoldem, room, 10));
  EXPECT_EQ(nullptr, room);
  EXPECT_EQ(0, mgr_->GetCurrRoomCount());
  EXPECT_TRUE(mgr_->GetMyRooms(1).empty());

  std::string error;
  ASSERT_TRUE(server_.Start(&error)) << error;
  // Both rooms are still there to be had.
  ASSERT_TRUE(Eventually([&] { return mgr_->AllocEmptyRoom(1, kHoldem, room, 10) == 0; }));
  RoomInterface* other = nullptr;
  EXPECT_EQ(0, mgr_->AllocEmptyRoom(2, kHoldem, other, 10));
  EXPECT_NE(room, other);
}

TEST_F(RoomPoolPrivateRedisTest, AReservationAnsweredTooLateIsTakenBack) {
  // A paused server keeps its connections, so the request can still be carried out after the
  // manager has given up with -24. Such a late reservation belongs to no room and would block the
  // number, hence the wait for its removal.
  server_.Pause();
  RoomInterface* room = nullptr;
  EXPECT_EQ(-24, mgr_->AllocEmptyRoom(1, kHoldem, room, 10));
  server_.Resume();
  EXPECT_EQ(0, mgr_->GetCurrRoomCount());
  EXPECT_TRUE(Eventually([&] { return !Reserved(456789); }));
  EXPECT_EQ(0, mgr_->AllocEmptyRoom(1, kHoldem, room, 10));
}

TEST_F(RoomPoolTest, StoppingWithDismissalLeavesOnlyHandsInPlay) {
  Start(3);
  auto* playing = static_cast<StandInRoom*>(Open(1));
  auto* waiting = static_cast<StandInRoom*>(Open(2));
  auto* between = static_cast<StandInRoom*>(Open(3));
  ASSERT_TRUE(playing && waiting && between);
  // One room is in a hand, one between hands and one has had no state set by the test; the stop
  // may spare the first alone.
  playing->set_game_state(RoomInterface::Playing);
  between->set_game_state(RoomInterface::Readying);
  const int playing_number = playing->GetID();

  mgr_->OnServerStopping();
  EXPECT_EQ(1, mgr_->GetCurrRoomCount());
  EXPECT_EQ(playing, mgr_->GetRoomObject(playing_number));
  for (StandInRoom* dismissed : {waiting, between}) {
    EXPECT_EQ(0, dismissed->GetID());
    EXPECT_NE(std::find(dismissed->steps.begin(), dismissed->steps.end(), "BroadDismissStatus 4"),
              dismissed->steps.end());
  }
  EXPECT_EQ(playing->steps.end(),
            std::find(playing->steps.begin(), playing->steps.end(), "BroadDismissStatus 4"));
  EXPECT_EQ(playing->steps.end(),
            std::find(playing->steps.begin(), playing->steps.end(), "ClearRoom"));
  EXPECT_EQ(1u, OurReservations().size());
}

}  // namespace
