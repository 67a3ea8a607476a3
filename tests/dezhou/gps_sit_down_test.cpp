// Sitting down at a hold'em table that keeps players apart by their reported position: a
// position a client cannot really be at counts as none, is never stored and never breaks a
// later sit-down.

#include "dezhou_fixture.h"

namespace roomtest {
namespace {

class GpsSitDownTest : public DeZhouRoomTest {
 protected:
  // A table that checks positions only, so the address never decides.
  TestDeZhouRoom* GpsRoom() {
    proto::CProtoPlayType options = Options();
    options.mutable_m_dezhou()->set_m_checkgps(true);
    return OpenRoom(options);
  }
  // A seated player whose stored position is the two texts.
  FakePlayer* SeatedAt(TestDeZhouRoom* room, uid_type mid, int seat, std::string longitude,
                       std::string latitude) {
    FakePlayer* p = Player(mid);
    p->login_data().set_ip("10.0.0." + std::to_string(seat));
    p->set_login_longitude(longitude);
    p->set_login_latitude(latitude);
    Seat(room, p, seat, 200);
    return p;
  }
  // The answer to a sit-down request from `p` at the two texts.
  int SitDownAt(FakePlayer* p, const std::string& longitude, const std::string& latitude) {
    proto::CProtoReqPlayerSitDown req;
    req.set_longitude(longitude);
    req.set_latitude(latitude);
    Send(p, proto::ReqPlayerSitDown, req);
    return p->Last<proto::CProtoRspPlayerSitDown>(proto::RspPlayerSitDown).err();
  }
};

// Values that are numbers to a text reader but no place on earth, or no number at all.
const char* const kNoPlace[] = {
    "1e39", "-1e39", "3.5e38", "-3.5e38", "1e999", "nan", "inf", "-inf", "12a", "", "0x1p3", "1 2",
    // A number, and on earth, but longer than any client sends.
    "0.00000000000000000000000000000000000000000000000000000000000000001"};

TEST_F(GpsSitDownTest, ARequestAtNoPlaceIsRefusedAsOneWithoutPositionAndNothingIsStored) {
  struct Case {
    const char* longitude;
    const char* latitude;
    int err;
  };
  std::vector<Case> cases;
  for (const char* bad : kNoPlace) {
    cases.push_back({"0.5", bad, proto::ERROR_GPS_FAILED});
    cases.push_back({bad, "0.5", proto::ERROR_GPS_FAILED});
  }
  const Case bounds[] = {
      {"0.5", "90.0001", proto::ERROR_GPS_FAILED},  {"0.5", "-90.5", proto::ERROR_GPS_FAILED},
      {"180.01", "0.5", proto::ERROR_GPS_FAILED},   {"-181", "0.5", proto::ERROR_GPS_FAILED},
      {"180", "90", 0},                             {"-180", "-90", 0},
      // Below float's smallest values but still the equator: measured, not refused.
      {"1e-45", "1e-39", proto::ERROR_GPS_CONFLICT}, {"1e-39", "-1e-45", proto::ERROR_GPS_CONFLICT},
      {"0.5", "1e-39", 0},
  };
  cases.insert(cases.end(), std::begin(bounds), std::end(bounds));

  TestDeZhouRoom* room = GpsRoom();
  SeatedAt(room, 2001, 1, "0", "0");
  FakePlayer* p = Player(2002);
  Enter(p, room);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.longitude) + " / " + c.latitude);
    std::string before = "7";
    p->set_login_longitude(before);
    p->set_login_latitude(before);
    EXPECT_EQ(c.err, SitDownAt(p, c.longitude, c.latitude));
    const bool stored = c.err == 0;
    EXPECT_EQ(stored ? c.longitude : "7", p->get_login_longitude());
    EXPECT_EQ(stored ? c.latitude : "7", p->get_login_latitude());
  }
}

TEST_F(GpsSitDownTest, AStoredPositionAtNoPlaceIsLeftOutOfTheDistanceTest) {
  for (const char* bad : kNoPlace) {
    SCOPED_TRACE(bad);
    TestDeZhouRoom* room = GpsRoom();
    SeatedAt(room, 2001, 1, bad, "0");
    SeatedAt(room, 2003, 3, "0", bad);
    FakePlayer* p = Player(2002);
    Enter(p, room);
    EXPECT_EQ(0, SitDownAt(p, "0", "0"));
    // A neighbour at a real place is still measured.
    SeatedAt(room, 2004, 4, "0", "0.0001");
    EXPECT_EQ(proto::ERROR_GPS_CONFLICT, SitDownAt(p, "0", "0"));
    room->ClearRoom(false, false);
  }
}

TEST_F(GpsSitDownTest, AFirstComerAtNoPlaceLeavesNothingForTheNextToTrip) {
  TestDeZhouRoom* room = GpsRoom();
  FakePlayer* first = Player(2001);
  Enter(first, room);
  EXPECT_EQ(proto::ERROR_GPS_FAILED, SitDownAt(first, "1e39", "1e39"));
  EXPECT_EQ("", first->get_login_longitude());
  Seat(room, first, 1, 200);
  FakePlayer* next = Player(2002);
  Enter(next, room);
  EXPECT_EQ(0, SitDownAt(next, "0", "0"));
}

}  // namespace
}  // namespace roomtest
