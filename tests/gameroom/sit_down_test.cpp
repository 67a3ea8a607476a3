// Sitting down: the checks of a request and the booking of the buy-in.

#include "game_room_fixture.h"
#include "support/log_capture.h"

namespace roomtest {
namespace {

// Exercises the sit-down request of a game room: the checks that can refuse it, and the seating
// that follows when it passes. Most tests open a room, let players enter, send ReqPlayerSitDown
// and read the answer through SitErr. With pop_result set to kPopSeatNow the room goes on to book
// pop_gold as the buy-in, and that outcome arrives separately in NotifyPlayerSitDown. Both fields
// therefore have to be set before the request is sent.
class SitDownTest : public GameRoomTest {
 protected:
  static proto::CProtoReqPlayerSitDown At(const std::string& longitude, const std::string& latitude) {
    proto::CProtoReqPlayerSitDown req;
    req.set_longitude(longitude);
    req.set_latitude(latitude);
    return req;
  }
  int SitErr(FakePlayer* p) {
    return p->Last<proto::CProtoRspPlayerSitDown>(proto::RspPlayerSitDown).err();
  }
  // A player already seated at (0, 0) with address 10.0.0.1.
  FakePlayer* SeatedNeighbour(StandInGameRoom* room) {
    FakePlayer* n = Player(1009);
    n->login_data().set_ip("10.0.0.1");
    std::string zero = "0";
    n->set_login_longitude(zero);
    n->set_login_latitude(zero);
    Seat(room, n, 1, 200);
    return n;
  }
};

// The neighbour sits at (0, 0), where a degree of latitude is about 111.2 km: 0.00089 degrees is
// about 99.0 m and is refused, 0.0009 is about 100.1 m and passes. Those two rows also share his
// address, which must not matter while m_checkip is off.
TEST_F(SitDownTest, ChecksAndTheirCodes) {
  struct Case {
    const char* what;
    bool check_ip;
    bool check_gps;
    const char* ip;
    const char* longitude;
    const char* latitude;
    int err;
  };
  const Case cases[] = {
      {"same address in an IP room", true, false, "10.0.0.1", "", "", proto::ERROR_IP_CONFLICT},
      {"another address", true, false, "10.0.0.2", "", "", 0},
      {"99 m away", false, true, "10.0.0.1", "0", "0.00089", proto::ERROR_GPS_CONFLICT},
      {"100 m away", false, true, "10.0.0.1", "0", "0.0009", 0},
      {"no position in a GPS room", false, true, "10.0.0.2", "", "1", proto::ERROR_GPS_FAILED},
      {"a position that is no number", false, true, "10.0.0.2", "12a", "1", proto::ERROR_GPS_FAILED},
      {"both: the address first", true, true, "10.0.0.1", "50", "50", proto::ERROR_IP_CONFLICT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proto::CProtoPlayType options = Options();
    options.mutable_m_dezhou()->set_m_checkip(c.check_ip);
    options.mutable_m_dezhou()->set_m_checkgps(c.check_gps);
    StandInGameRoom* room = OpenRoom(options);
    SeatedNeighbour(room);
    FakePlayer* p = Player(1002);
    p->login_data().set_ip(c.ip);
    // A position planted before the request. If "7" is still there afterwards, the refused request
    // wrote nothing. In the last row 50/50 is far from the neighbour, yet the refused address must
    // keep it from being stored.
    std::string kept = "7";
    p->set_login_longitude(kept);
    Enter(p, room);
    Send(p, proto::ReqPlayerSitDown, At(c.longitude, c.latitude));
    EXPECT_EQ(c.err, SitErr(p));
    // Only an accepted check stores the position (empty texts in an IP-only room).
    EXPECT_EQ(c.err == 0 ? (c.check_gps ? c.longitude : "") : "7", p->get_login_longitude());
    room->ClearRoom(false, true);
  }
}

// The first and the last request break two rules at once, and only one code can be answered: a is
// already seated in a room that is also full, and c has too large a win as well as no free seat.
// The middle request shows the full-room code by itself.
TEST_F(SitDownTest, TheLastFailingCheckIsAnswered) {
  proto::CProtoPlayType options = Options(2);
  StandInGameRoom* room = OpenRoom(options);
  FakePlayer* a = Player(1001);
  FakePlayer* b = Player(1002);
  Seat(room, a, 1, 200);
  Seat(room, b, 2, 200);
  Send(a, proto::ReqPlayerSitDown, At("", ""));
  EXPECT_EQ(proto::ERROR_ALREADY_SITDOWN, SitErr(a)) << "-74 over -14";
  FakePlayer* c = Player(1003);
  Enter(c, room);
  Send(c, proto::ReqPlayerSitDown, At("", ""));
  EXPECT_EQ(proto::ERROR_ROOM_FULL, SitErr(c));
  room->RecordDeparture(1003, 900, 600);  // won more than 500 x the small blind
  Send(c, proto::ReqPlayerSitDown, At("", ""));
  EXPECT_EQ(proto::ERROR_WIN_MOER_TOP_FUND, SitErr(c)) << "-254 over -14";
}

// The bar is 500 times the small blind of "1", compared strictly: 501 is refused and 500 passes.
// The last two rows keep 501 and change one setting each, the gold type or the game, to show that
// either alone lifts the rule.
TEST_F(SitDownTest, WinningsAboveTheTopBarOnlyFundHoldemRooms) {
  struct Case {
    const char* what;
    int game;
    int gold_type;
    double winnings;
    int err;
  };
  const Case cases[] = {
      {"fund hold'em", 23, 0, 501, proto::ERROR_WIN_MOER_TOP_FUND},
      {"exactly the top", 23, 0, 500, 0},
      {"gold room", 23, 1, 501, 0},
      {"Big Pineapple", 25, 0, 501, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proto::CProtoPlayType options = Options(6, "1", c.game);
    options.mutable_m_dezhou()->set_m_gold_type(c.gold_type);
    StandInGameRoom* room = OpenRoom(options);
    FakePlayer* p = Player(1002);
    Enter(p, room);
    room->RecordDeparture(1002, 700, c.winnings);
    Send(p, proto::ReqPlayerSitDown, At("", ""));
    EXPECT_EQ(c.err, SitErr(p));
    room->ClearRoom(false, true);
  }
}

// Both players have only entered, so no seat is taken when p asks: his full-room code comes from
// the robot rule, not from the number of seats.
TEST_F(SitDownTest, ARealPlayerCannotSitInARobotGame) {
  StandInGameRoom* room = OpenRoom(Options());
  room->SetOfficialClubRoom(true);
  room->SetOffiClubRobotGame(true);
  FakePlayer* p = Player(1002);
  FakePlayer* robot = Player(1003, 500, true);
  Enter(p, room);
  Enter(robot, room);
  Send(p, proto::ReqPlayerSitDown, At("", ""));
  Send(robot, proto::ReqPlayerSitDown, At("", ""));
  EXPECT_EQ(proto::ERROR_ROOM_FULL, SitErr(p));
  EXPECT_EQ(0, SitErr(robot));
}

// The request's own answer is 0 in every row, even when the buy-in fails, because the checks have
// passed by then; the booking result comes in the notice. A failed booking must leave the fund at
// 500, the player unseated and the watcher untold. In the 200.5 gold row the half is dropped
// before booking: 500 - 200 = 300, and the notice shows 200.0.
TEST_F(SitDownTest, SeatingBooksTheBuyInFirst) {
  struct Case {
    const char* what;
    int gold_type;
    double carry;
    bool ledger_fails;
    int err;
    double fund_after;
  };
  const Case cases[] = {
      {"club fund", 0, 200, false, 0, 300},
      {"gold", 1, 200, false, 0, 300},
      {"gold keeps whole amounts", 1, 200.5, false, 0, 300},
      {"more than he has", 0, 600, false, proto::ERROR_CLUB_FUND_LACK, 500},
      // His 500 covers it: the store failed, not his fund.
      {"the booking fails", 0, 200, true, proto::ERROR_SERVER_ERROR, 500},
      {"nothing to bring", 0, 0, false, proto::EROOR_GOLD_INVALID, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proto::CProtoPlayType options = Options();
    options.mutable_m_dezhou()->set_m_gold_type(c.gold_type);
    StandInGameRoom* room = OpenRoom(options);
    FakePlayer* p = Player(1002);
    FakePlayer* watcher = Player(1005);
    Enter(p, room);
    Enter(watcher, room);
    // Taken before any chips are bought, so it can be compared with funds plus chips afterwards.
    // For player 1002, 500 becomes 300 in the fund and 200 on the table, or stays 500 when the
    // booking is refused.
    const fund_type before = ledger_.Total();
    room->pop_result = GameRoom::kPopSeatNow;
    room->pop_gold = c.carry;
    ledger_.SetFailing(c.ledger_fails);
    Send(p, proto::ReqPlayerSitDown, At("", ""));
    ledger_.SetFailing(false);

    EXPECT_EQ(0, SitErr(p));
    auto notice = p->Last<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown);
    EXPECT_EQ(c.err, notice.err());
    EXPECT_EQ(c.err == 0 ? 1 : 0, watcher->Count(proto::NotifyPlayerSitDown));
    const double money = c.gold_type == 0 ? ledger_.Fund(1002, kClub).GetValue() : ledger_.Gold(1002);
    EXPECT_EQ(c.fund_after, money);
    EXPECT_EQ(c.err == 0 ? 1 : 0, p->GetSeat());
    if (c.err == 0) {
      EXPECT_EQ("200.0", notice.info().m_score());
      EXPECT_EQ(SeatData::emStatus_SitDown, room->GetSeatData(1)->seat_state_);
    }
    EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
    room->ClearRoom(false, true);
  }
}

TEST_F(SitDownTest, TheOthersSeeTheNewcomersAddressMaskedAndHeHisOwnInFull) {
  StandInGameRoom* room = OpenRoom(Options(2));
  FakePlayer* p = Player(1002);
  FakePlayer* watcher = Player(1005);
  p->login_data().set_ip("192.168.1.7");
  Enter(p, room);
  Enter(watcher, room);
  room->pop_result = GameRoom::kPopSeatNow;
  room->pop_gold = 200;
  Send(p, proto::ReqPlayerSitDown, At("", ""));
  const auto told = watcher->Last<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown);
  EXPECT_EQ(1002, told.info().m_userid());
  EXPECT_EQ("192.168.*.*", told.info().m_ip());
  EXPECT_EQ(1, p->Count(proto::NotifyPlayerSitDown));
  EXPECT_EQ("192.168.1.7",
            p->Last<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown).info().m_ip());

  // A refusal goes to him alone, still with his own address.
  FakePlayer* late = Player(1003);
  late->login_data().set_ip("10.1.2.3");
  Seat(room, Player(1004), 2, 200);
  Enter(late, room);
  // Called directly, without a request, so the refusal comes from the seating step itself. Seats 1
  // and 2 are taken by p and player 1004, and the room has no more.
  room->NotifyPlayerSitDown(late, 200, false);
  const auto refused = late->Last<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown);
  EXPECT_EQ(proto::ERROR_ROOM_FULL, refused.err());
  EXPECT_EQ("10.1.2.3", refused.info().m_ip());
  EXPECT_EQ(1, watcher->Count(proto::NotifyPlayerSitDown));

  // The first two parts of a dotted address stay readable. A text without such parts is masked
  // whole, so neither "localhost" nor an empty text is passed on as it is.
  for (const auto& [ip, masked] : std::vector<std::pair<std::string, std::string>>{
           {"10.20.30.40", "10.20.*.*"}, {"localhost", "*.*.*.*"}, {"", "*.*.*.*"}}) {
    EXPECT_EQ(masked, GameRoom::MaskedIp(ip)) << ip;
  }
}

TEST_F(SitDownTest, TheFirstFreeShownSeatIsTaken) {
  StandInGameRoom* room = OpenRoom(Options(3));
  FakePlayer* a = Player(1001);
  Seat(room, a, 2, 200);
  room->pop_result = GameRoom::kPopSeatNow;
  room->pop_gold = 200;
  // The two ask one after the other: the first finds seat 2 taken and gets 1, the second finds 1
  // and 2 taken and gets 3.
  for (uid_type mid : {1002, 1003}) {
    FakePlayer* p = Player(mid);
    Enter(p, room);
    Send(p, proto::ReqPlayerSitDown, At("", ""));
  }
  EXPECT_EQ(1, core_.GetPlayer(1002)->GetSeat());
  EXPECT_EQ(3, core_.GetPlayer(1003)->GetSeat());
  FakePlayer* late = Player(1004);
  Enter(late, room);
  Send(late, proto::ReqPlayerSitDown, At("", ""));
  EXPECT_EQ(proto::ERROR_ROOM_FULL, SitErr(late)) << "seats 4 to 9 are hidden";
}

// The same request ends in three ways: with the fixture's default pop_result the answer sets
// display, with kPopWait it does not, and with an application still pending the player is told so
// in a second message.
TEST_F(SitDownTest, ApplyOrWaitInsteadOfASeat) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* p = Player(1002);
  Enter(p, room);
  Send(p, proto::ReqPlayerSitDown, At("", ""));
  EXPECT_TRUE(p->Last<proto::CProtoRspPlayerSitDown>(proto::RspPlayerSitDown).display());
  EXPECT_EQ(0, p->GetSeat());

  room->pop_result = GameRoom::kPopWait;
  Send(p, proto::ReqPlayerSitDown, At("", ""));
  EXPECT_FALSE(p->Last<proto::CProtoRspPlayerSitDown>(proto::RspPlayerSitDown).display());
  EXPECT_EQ(0, p->Count(proto::RspApplyScoreBoard));
  PlayerInterface::PlayerStatInfo pending{PlayerInterface::Player_Apply, 200, 77};
  p->addStatInfo(pending);
  p->set_apply_time(77);
  Send(p, proto::ReqPlayerSitDown, At("", ""));
  EXPECT_EQ(proto::ERROR_APPLY_EXIST,
            p->Last<proto::CProtoRspApplyScoreBoard>(proto::RspApplyScoreBoard).err());
}

// Ignored means no answer of any kind: the call returns 0 and nothing is sent to the player, not
// even an error.
TEST_F(SitDownTest, TheHundredPlayerGameIgnoresTheRequest) {
  StandInGameRoom* room = OpenRoom(Options(6, "1", 26));
  FakePlayer* p = Player(1002);
  Enter(p, room);
  EXPECT_EQ(0, Send(p, proto::ReqPlayerSitDown, At("", "")));
  EXPECT_TRUE(p->received().empty());
}

// Seating starts from PlayerImmediateSitDown here, without a request. The poor player has 150,
// below the 200 needed, and causes a warning in the log instead of taking a seat, so the rich one
// still finds seat 1 free. His 500 less the buy-in of 200 leaves 300.
TEST_F(SitDownTest, BigPineappleSeatsAtOnceOnlyWithTheMinimum) {
  proto::CProtoPlayType options = Options(3, "0", 25);
  options.mutable_m_comm()->set_m_basescore("2");  // minimum buy-in 200
  StandInGameRoom* room = OpenRoom(options);
  room->pop_result = GameRoom::kPopSeatNow;
  room->pop_gold = 200;
  FakePlayer* poor = Player(1002, 150);
  FakePlayer* rich = Player(1003, 500);
  Enter(poor, room);
  Enter(rich, room);
  testsupport::LogCapture log;
  room->PlayerImmediateSitDown(poor);
  room->PlayerImmediateSitDown(rich);
  EXPECT_EQ(0, poor->GetSeat());
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "minGold:200.0")) << log.Dump();
  EXPECT_EQ(1, rich->GetSeat());
  EXPECT_EQ(fund_type(300), ledger_.Fund(1003, kClub));
}

}  // namespace
}  // namespace roomtest
