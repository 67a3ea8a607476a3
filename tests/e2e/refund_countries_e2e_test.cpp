// The start-up refund's records through the real server program: every table amount a stopped
// run left is paid back and booked with its player's country, which the record worker reads
// from Redis while the server goes on with its start (the gateway connector connects its
// Redis meanwhile).

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "e2esupport/server_process.h"
#include "e2esupport/site_test.h"
#include "support/number_lease.h"

namespace e2e {
namespace {

using std::chrono::seconds;

class RefundCountriesE2eTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    sid_ = ServerSite::OwnServerId();
    ASSERT_EQ("", site_.AddServer(sid_, 23, 2, 6, 6));
  }

  // The logger's statements that book a club-fund change of `mid` in `club`.
  std::vector<std::string> GoldLogs(int club, int mid) const {
    const std::string values = "VALUE(" + std::to_string(club) + "," + std::to_string(mid) + ",";
    std::vector<std::string> found;
    for (const std::string& statement : gateway_.Statements()) {
      if (statement.rfind("INSERT INTO `gold_log`", 0) == 0 &&
          statement.find(values) != std::string::npos) {
        found.push_back(statement);
      }
    }
    return found;
  }

  static int Count(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
      ++count;
    }
    return count;
  }

  int sid_ = 0;
};

// Ten players, each with an amount left at tables of twenty clubs: the refund's two hundred
// records are read on the record worker while the start goes on. Each is booked once, with the
// country Redis holds for its player, and the server's link to Redis is made once.
TEST_F(RefundCountriesE2eTest, EveryRecordOfTheStartUpRefundCarriesItsPlayersCountry) {
  constexpr int kPlayers = 10;
  constexpr int kClubs = 20;
  const int first_mid = 900000 + testsupport::ProcessSlot() * 10;
  const int first_club = 64000;
  redis::Client& redis = site_.redis();
  std::map<int, std::string> countries;
  std::string members;
  for (int p = 0; p < kPlayers; ++p) {
    const int mid = first_mid + p;
    countries[mid] = "C" + std::to_string(p);
    ASSERT_FALSE(redis.Call({"HSET", "web_user_basic_info_" + std::to_string(mid),
                             "parent_country", countries[mid]})
                     .IsError());
    for (int c = 0; c < kClubs; ++c) {
      const std::string club = std::to_string(first_club + c);
      members += std::string(members.empty() ? "" : ", ") + "(" + club + ", " +
                 std::to_string(mid) + ", 100.0)";
      const std::string key =
          "PLAYINY_FUND:" + std::to_string(sid_) + ":" + club + ":" + std::to_string(mid) + ":0";
      ASSERT_FALSE(redis.Call({"HSET", key, "player", std::to_string(mid), "clubid", club, "fund",
                               "2.5", "gold_type", "0"})
                       .IsError());
    }
  }
  ASSERT_EQ("", site_.Sql("INSERT INTO `club_members` (`club_id`, `mid`, `club_fund`) VALUES " +
                          members + ";"));

  ServerProcess server(endpoints(), sid_);
  Serve(server);
  if (HasFatalFailure()) return;
  const auto all_booked = [&] {
    for (const auto& [mid, country] : countries) {
      for (int c = 0; c < kClubs; ++c) {
        if (GoldLogs(first_club + c, mid).empty()) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(gateway_.WaitFor(all_booked, seconds(20))) << server.Log();
  for (const auto& [mid, country] : countries) {
    for (int c = 0; c < kClubs; ++c) {
      const std::vector<std::string> booked = GoldLogs(first_club + c, mid);
      ASSERT_EQ(1u, booked.size()) << "club " << first_club + c << ", player " << mid;
      EXPECT_NE(std::string::npos, booked[0].find(",'" + country + "');")) << booked[0];
    }
  }
  EXPECT_EQ(std::string::npos, server.Log().find("record without a country")) << server.Log();
  // The worker reads on the server's one link to Redis, made once before the refund: linking
  // again while it reads (the gateway connector's set-up comes right after the refund) fails
  // whatever it sends meanwhile.
  EXPECT_EQ(1, Count(server.Log(), "redis_client_.connect status:3")) << server.Log();
  EXPECT_EQ(0, Count(server.Log(), "redis_client_.connect status:6")) << server.Log();
  EXPECT_EQ("102.5", site_.Scalar("SELECT `club_fund` FROM `club_members` WHERE `club_id` = " +
                                  std::to_string(first_club + kClubs - 1) +
                                  " AND `mid` = " + std::to_string(first_mid) + ";"));

  server.Signal(SIGTERM);
  EXPECT_EQ(0, server.WaitExit(seconds(20))) << server.Log();
}

}  // namespace
}  // namespace e2e
