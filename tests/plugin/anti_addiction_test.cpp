// Play-time tracking of minors: who is tracked, how the day's time carries over a break, what
// is stored at log-out, and the notices to the platform.

#include "plugin/AntiAddiction.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <memory>

#include "db/DataLayerImpl.h"
#include "harness/manual_room_clock.h"
#include "support/local_time.h"
#include "db/fakes.h"
#include "harness/fake_player.h"
#include "plugin_fakes.h"
#include "support/log_capture.h"

namespace {

using testsupport::LocalTime;

// Drives the play-time tracker with a hand-moved clock, a link that records packets and a fake
// cache of profiles and stored times. The age rule is tried first, as a plain function of identity
// text and time. The fixture then runs log-in, re-check and log-out on the singleton: a log-in
// reads the stored text and sends a notice, and a log-out or a release writes the text back.
// Results are judged by packets, cached text and counted seconds.
TEST(AntiAddictionAgeTest, AdultFromTheMidnightThatStartsTheEighteenthBirthday) {
  // The birth date is the eight digits from index 6, here 20081214, so the eighteenth birthday
  // starts at 2026-12-14 00:00:00. The fifteen-character text still holds these digits and makes
  // an eleven-year-old in 2020. Text whose date can't be read counts as not a minor.
  const std::string born_2008_12_14 = "110101200812141234";
  const struct {
    const char* name;
    std::string identity;
    time_t now;
    bool minor;
  } cases[] = {
      {"the evening before", born_2008_12_14, LocalTime(2026, 12, 13, 23, 59, 59), true},
      {"the birthday's first second", born_2008_12_14, LocalTime(2026, 12, 14, 0, 0, 0), false},
      {"years later", born_2008_12_14, LocalTime(2040, 1, 1, 0, 0, 0), false},
      {"fifteen characters", "110101200812141", LocalTime(2020, 1, 1, 0, 0, 0), true},
      {"an unreadable date", "110101abcdefgh12", LocalTime(2020, 1, 1, 0, 0, 0), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.minor, AntiAddiction::IsMinor(c.identity, c.now)) << c.name;
  }
}

class AntiAddictionTest : public ::testing::Test {
 protected:
  AntiAddictionTest()
      : clock_(LocalTime(2026, 12, 13, 12, 0, 0)),
        link_(io_),
        cache_(std::make_shared<dbtest::FakeCache>()) {
    static_cast<DataLayerImpl*>(DataLayer::getInstance())->SetCache(cache_);
    AntiAddiction::getInstance()->init(&link_, true, clock_);
  }
  // The body of a destructor runs before the members go, so the tracker is dropped while the link_
  // and clock_ it was set up with still exist. Tracked players and cached text don't reach the
  // next test either.
  ~AntiAddictionTest() override {
    AntiAddiction::Destroy();
    DataLayer::Destroy();
  }

  AntiAddiction& anti() { return *AntiAddiction::getInstance(); }
  // Moves the clock on to `when`.
  void At(time_t when) {
    // Time only moves forward. A failed ASSERT returns from this helper alone, so the test itself
    // would carry on at the unchanged time.
    ASSERT_GE(when, clock_.WallNow());
    clock_.AdvanceSeconds(when - clock_.WallNow());
  }
  // The profile of `mid` with `identity`, as the data layer caches it.
  void Profile(uid_type mid, const std::string& identity) {
    Json::Value profile(Json::arrayValue);
    // Fills indexes 0 to 20, the player's number first and then blanks, so that the identity
    // appended next lands at index 21.
    for (int i = 0; i < 21; ++i) profile.append(i == 0 ? Json::Value(mid) : Json::Value(""));
    profile.append(identity);
    cache_->Put("TMFIELD" + std::to_string(mid), Json::FastWriter().write(profile));
  }
  // The stored online-time text of `mid`, "" when none.
  std::string Stored(uid_type mid) const {
    const std::string key = "ONLINETIME" + std::to_string(mid);
    return cache_->Has(key) ? cache_->At(key) : "";
  }
  void Store(uid_type mid, const std::string& text) {
    cache_->Put("ONLINETIME" + std::to_string(mid), text);
  }
  // The commands sent so far, with the player and (2020) the seconds they carry.
  struct Notice {
    int16_t cmd;
    uint32_t mid;
    int32_t seconds;
  };
  std::vector<Notice> Notices() const {
    std::vector<Notice> out;
    for (size_t i = 0; i < link_.size(); ++i) {
      vantor2::Stream packet = link_.Packet(i);
      // Braced initialisers are evaluated from left to right, and the player's number must be read
      // before the seconds that follow it. -1 marks a notice without seconds.
      Notice n{packet.GetCmd(), packet.Read<uint32_t>(), -1};
      if (n.cmd == AntiAddiction::kCmdTracked) n.seconds = packet.Read<int32_t>();
      out.push_back(n);
    }
    return out;
  }

  boost::asio::io_service io_;
  roomtest::ManualRoomClock clock_;
  plugintest::RecordingLink link_;
  std::shared_ptr<dbtest::FakeCache> cache_;
};

TEST_F(AntiAddictionTest, TheDaysTimeCarriesOverOnlyAShortBreakWithinADay) {
  // Plain arithmetic instead of LocalTime, because these cases turn on midnight at UTC+8: 20805
  // days after the epoch, less eight hours (28800 s).
  const time_t utc8_midnight = 20805L * 86400 - 28800;  // 2026-12-18 00:00 at UTC+8
  // Stored text is "seconds,log-out time". A break from 60 s to 18060 s after midnight is exactly
  // 18000 s and carries the 900; one second more carries 0. Two minutes across midnight also carry
  // 0, as do a log-out later than the log-in and text that isn't two numbers.
  const struct {
    const char* name;
    time_t login;
    std::string stored;
    int32_t carried;
  } cases[] = {
      {"nothing stored", utc8_midnight + 7200, "", 0},
      {"an hour's break", utc8_midnight + 7200, "1200," + std::to_string(utc8_midnight + 3600), 1200},
      {"exactly five hours", utc8_midnight + 5 * 3600 + 60,
       "900," + std::to_string(utc8_midnight + 60), 900},
      {"more than five hours", utc8_midnight + 5 * 3600 + 61,
       "900," + std::to_string(utc8_midnight + 60), 0},
      {"a break across midnight at UTC+8", utc8_midnight + 60,
       "900," + std::to_string(utc8_midnight - 60), 0},
      {"a log-out after the log-in", utc8_midnight + 60,
       "900," + std::to_string(utc8_midnight + 120), 0},
      {"three parts", utc8_midnight + 7200, "1,2,3", 0},
      {"not numbers", utc8_midnight + 7200, "ten,eleven", 0},
  };
  uid_type mid = 500;
  for (const auto& c : cases) {
    ++mid;
    roomtest::ManualRoomClock clock(c.login);
    anti().init(&link_, true, clock);
    if (!c.stored.empty()) Store(mid, c.stored);
    anti().OnLogIn(mid);
    // link_ keeps the packets of earlier cases and the players start at 501, so one notice per
    // log-in makes mid - 500.
    ASSERT_EQ(static_cast<size_t>(mid - 500), link_.size());
    Notice n = Notices().back();
    EXPECT_EQ(AntiAddiction::kCmdTracked, n.cmd) << c.name;
    EXPECT_EQ(mid, n.mid) << c.name;
    EXPECT_EQ(c.carried, n.seconds) << c.name;
    clock.AdvanceSeconds(100);
    EXPECT_EQ(c.carried + 100, anti().GetPlayerOnlineTime(mid)) << c.name;
  }
}

TEST_F(AntiAddictionTest, LogOutStoresTheDaysTimeAndOnlyThePartAfterMidnight) {
  At(LocalTime(2026, 12, 14, 20, 0, 0));
  // The hour's break carries the 600 s over, and 20:00 to 21:00 adds 3600, which gives 4200.
  Store(7, "600," + std::to_string(LocalTime(2026, 12, 14, 19, 0, 0)));
  anti().OnLogIn(7);
  At(LocalTime(2026, 12, 14, 21, 0, 0));
  anti().OnLogOut(7);
  EXPECT_EQ("4200," + std::to_string(clock_.WallNow()), Stored(7));
  EXPECT_EQ(0, anti().GetPlayerOnlineTime(7)) << "no longer tracked";

  // This session lasts 5400 s, but only the 1800 s after midnight belong to the new day.
  At(LocalTime(2026, 12, 14, 23, 0, 0));
  anti().OnLogIn(8);
  At(LocalTime(2026, 12, 15, 0, 30, 0));
  anti().OnLogOut(8);
  EXPECT_EQ("1800," + std::to_string(clock_.WallNow()), Stored(8));

  anti().OnLogOut(9);  // never tracked
  EXPECT_EQ("", Stored(9));
}

TEST_F(AntiAddictionTest, ATrackedPlayerWhoCameOfAgeIsReleased) {
  Profile(7, "110101200812141234");
  At(LocalTime(2026, 12, 13, 22, 0, 0));
  anti().OnLogIn(7);
  anti().ReCheckPlayer(7);
  EXPECT_EQ(1u, link_.size()) << "still a minor";
  // At 02:00 on the birthday four hours have been played, but the release stores only the 7200 s
  // since midnight, as a log-out would.
  At(LocalTime(2026, 12, 14, 2, 0, 0));
  anti().ReCheckPlayer(7);
  auto notices = Notices();
  ASSERT_EQ(2u, notices.size());
  EXPECT_EQ(AntiAddiction::kCmdAdult, notices[1].cmd);
  EXPECT_EQ(7u, notices[1].mid);
  EXPECT_EQ("7200," + std::to_string(clock_.WallNow()), Stored(7));
  EXPECT_EQ(0, anti().GetPlayerOnlineTime(7));
}

TEST_F(AntiAddictionTest, ReCheckLeavesShortIdentitiesAndUnknownProfilesAlone) {
  Profile(7, "12345678901234");
  anti().OnLogIn(7);
  anti().ReCheckPlayer(7);
  testsupport::LogCapture log;
  anti().ReCheckPlayer(8);  // no profile
  EXPECT_EQ(1u, link_.size());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "AntiAddiction::ReCheckPlayer GetPlayerBaseInfo ERROR mid:8"));
  clock_.AdvanceSeconds(10);
  EXPECT_EQ(10, anti().GetPlayerOnlineTime(7)) << "still tracked";
}

TEST_F(AntiAddictionTest, AtLogInMinorsAndPlayersWithoutAnIdentityAreTracked) {
  const struct {
    const char* name;
    uid_type mid;
    std::string identity;  // "-": no profile
    std::vector<int16_t> notices;
  } cases[] = {
      {"fourteen characters", 1, "12345678901234", {AntiAddiction::kCmdNoIdentity,
                                                    AntiAddiction::kCmdTracked}},
      {"a minor", 2, "110101201001011234", {AntiAddiction::kCmdTracked}},
      {"an adult", 3, "110101199001011234", {}},
      {"no profile", 4, "-", {}},
  };
  for (const auto& c : cases) {
    if (c.identity != "-") Profile(c.mid, c.identity);
    roomtest::FakePlayer player(c.mid, PlayerInterface::REAL_PLAYER_TYPE);
    const size_t before = link_.size();
    anti().CheckPlayer(&player);
    std::vector<int16_t> sent;
    for (size_t i = before; i < link_.size(); ++i) sent.push_back(link_.Packet(i).GetCmd());
    EXPECT_EQ(c.notices, sent) << c.name;
    // A log-out writes text only for a tracked player, even after zero seconds, so stored text
    // shows who was tracked.
    anti().OnLogOut(c.mid);
    EXPECT_EQ(!c.notices.empty(), !Stored(c.mid).empty()) << c.name << ": tracked";
  }

  // Player 2 still has a minor's profile, so only the switch passed to init explains the silence.
  AntiAddiction::getInstance()->init(&link_, false, clock_);
  roomtest::FakePlayer minor(2, PlayerInterface::REAL_PLAYER_TYPE);
  const size_t before = link_.size();
  anti().CheckPlayer(&minor);
  EXPECT_EQ(before, link_.size()) << "switched off";
}

TEST_F(AntiAddictionTest, WithoutALinkTheNoticeIsLoggedAndTheCountingGoesOn) {
  AntiAddiction::getInstance()->init(nullptr, true, clock_);
  testsupport::LogCapture log;
  anti().OnLogIn(7);
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) Notify|no link, cmd:=2020, mid:=7"));
  clock_.AdvanceSeconds(30);
  EXPECT_EQ(30, anti().GetPlayerOnlineTime(7));
}

}  // namespace
