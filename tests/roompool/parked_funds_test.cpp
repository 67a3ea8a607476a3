// The refund of table amounts parked in Redis by a run that never settled them.
#include "src/money/ParkedFunds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/DataLayer.h"
#include "harness/ledger.h"
#include "room_mgr_fixture.h"
#include "support/log_capture.h"

namespace {

const int kGame = 23;

// A ledger that notes, at every money call, which fund records are still in Redis.
class WatchingLedger : public roomtest::Ledger {
 public:
  std::function<std::vector<std::string>()> records_now;
  // The "pending" field of the record of the player credited, at each money call.
  std::function<std::string(int mid)> pending_now;
  std::vector<std::vector<std::string>> seen;
  std::vector<std::string> pending_seen;

  MoneyOutcome ApplyClubFund(const FundChange& c, fund_type* after) override {
    seen.push_back(records_now());
    pending_seen.push_back(pending_now(c.mid));
    return Ledger::ApplyClubFund(c, after);
  }
  MoneyOutcome ApplyCards(const CardChange& c, int* card_count) override {
    seen.push_back(records_now());
    pending_seen.push_back(pending_now(c.mid));
    return Ledger::ApplyCards(c, card_count);
  }
};

class ParkedFundsTest : public roompooltest::RoomMgrTest {
 protected:
  void SetUp() override {
    RoomMgrTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    ledger_.records_now = [this] { return Keys(Pattern(0)); };
    ledger_.pending_now = [this](int mid) {
      std::vector<std::string> keys = Keys(Pattern(0));
      std::string pending;
      for (const std::string& key : keys) {
        if (key.find(":" + std::to_string(mid) + ":") != std::string::npos) {
          redis_.hget(key, "pending", pending);
        }
      }
      return pending;
    };
    previous_store_ = AccountStore::Install(&ledger_);
  }
  void TearDown() override {
    AccountStore::Install(previous_store_);
    RoomMgrTest::TearDown();
  }

  std::string Pattern(int club) { return AccountStore::TableFundPattern(club); }

  // A fund record as the player code writes it.
  std::string Park(int club, int mid, const std::string& fund, int gold_type) {
    const std::string key = CRedisWrapper::kKey_PlayFund + ":" + std::to_string(g_server_id) +
                            ":" + std::to_string(club) + ":" + std::to_string(mid) + ":" +
                            std::to_string(gold_type);
    Given({"HSET", key, "player", std::to_string(mid), "clubid", std::to_string(club), "fund",
           fund, "gold_type", std::to_string(gold_type)});
    return key;
  }

  int Refund(int club = 0) {
    return ParkedFunds(InstanceRef<CRedisWrapper>(&redis_)).RefundAll(Pattern(club), kGame);
  }

  WatchingLedger ledger_;
  AccountStore* previous_store_ = nullptr;
};

TEST_F(ParkedFundsTest, PatternsNeverMatchALongerClubId) {
  const std::string sid = std::to_string(g_server_id);
  EXPECT_EQ("PLAYINY_FUND:" + sid + ":12:*", Pattern(12));
  EXPECT_EQ("PLAYINY_FUND:" + sid + ":*", Pattern(0));
}

// The record names its refund before the money moves, and goes once it moved: a refund made
// with a record that still claimed the amount would be paid again at the next start.
TEST_F(ParkedFundsTest, EachRecordNamesItsRefundAndGoesOnceRefundedBeforeTheNext) {
  ledger_.SetFund(501, 12, 100);
  ledger_.SetGold(502, 7);
  Park(12, 501, "12.5", 0);
  Park(12, 502, "30", 1);
  EXPECT_EQ(2, Refund(12));

  EXPECT_EQ(fund_type(112.5), ledger_.Fund(501, 12));
  EXPECT_EQ(37, ledger_.Gold(502));
  ASSERT_EQ(2u, ledger_.calls().size());
  for (const auto& call : ledger_.calls()) {
    EXPECT_EQ(53, call.type);
    EXPECT_EQ(12, call.club_id);
    EXPECT_TRUE(call.applied);
  }
  // Each refund ran with its own record naming it, the one before already gone.
  ASSERT_EQ(2u, ledger_.seen.size());
  EXPECT_EQ(2u, ledger_.seen[0].size());
  EXPECT_EQ(1u, ledger_.seen[1].size());
  for (const std::string& pending : ledger_.pending_seen) EXPECT_NE("", pending);
  EXPECT_TRUE(Keys(Pattern(0)).empty());
}

TEST_F(ParkedFundsTest, AFailedRefundKeepsItsRecordForTheNextStart) {
  ledger_.SetFund(501, 12, 10);
  const std::string unknown_member = Park(12, 509, "5", 0);  // not a member of club 12
  const std::string odd_kind = Park(12, 501, "4", 7);        // no account holds gold type 7
  Park(12, 501, "2.5", 0);
  testsupport::LogCapture log;
  EXPECT_EQ(1, Refund());
  EXPECT_EQ(fund_type(12.5), ledger_.Fund(501, 12));
  std::vector<std::string> kept{unknown_member, odd_kind};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, Keys(Pattern(0)));
  EXPECT_EQ(2, log.Count(google::GLOG_ERROR,
                         "(ERROR) DeleteAllClubPlayerInReadis|refund failed, record kept,key:"))
      << log.Dump();

  // The next start refunds what failed once it can, and nothing a second time.
  ledger_.SetFund(509, 12, 0);
  EXPECT_EQ(1, Refund());
  EXPECT_EQ(fund_type(5), ledger_.Fund(509, 12));
  EXPECT_EQ(fund_type(12.5), ledger_.Fund(501, 12));
  EXPECT_EQ((std::vector<std::string>{odd_kind}), Keys(Pattern(0)));
}

TEST_F(ParkedFundsTest, AStoreThatFailsMovesNothingAndDeletesNothing) {
  ledger_.SetFund(501, 12, 10);
  ledger_.SetGold(502, 0);
  Park(12, 501, "2", 0);
  Park(40, 502, "3", 1);
  ledger_.SetFailing(true);
  EXPECT_EQ(0, Refund());
  EXPECT_EQ(2u, Keys(Pattern(0)).size());
  ledger_.SetFailing(false);
  EXPECT_EQ(2, Refund());
  EXPECT_EQ(0, Refund());  // a second start refunds nothing twice
  EXPECT_EQ(fund_type(12), ledger_.Fund(501, 12));
  EXPECT_EQ(3, ledger_.Gold(502));
}

TEST_F(ParkedFundsTest, OneClubsRefundLeavesOtherClubsAndServers) {
  ledger_.SetFund(501, 12, 0);
  ledger_.SetFund(501, 123, 0);
  Park(12, 501, "1", 0);
  const std::string longer_club = Park(123, 501, "1", 0);
  const std::string other_server = CRedisWrapper::kKey_PlayFund + ":" +
                                   std::to_string(g_server_id) + "0:12:501:0";
  Given({"HSET", other_server, "player", "501", "clubid", "12", "fund", "1", "gold_type", "0"});
  EXPECT_EQ(1, Refund(12));
  EXPECT_EQ((std::vector<std::string>{longer_club}), Keys(Pattern(0)));
  EXPECT_EQ(1, Refund(0));  // every club of this server: club 123's record
  bool exists = false;
  EXPECT_EQ(0, redis_.exists({other_server}, exists));
  EXPECT_TRUE(exists);
  bool ignored;
  redis_.del({other_server}, ignored);
}

// A key under this server's pattern that this server would not have written (a leading zero, a
// part more) is no record of its own: the start-up refund logs it with the key and leaves it as
// it is, paying nothing for it, while its own records are paid as ever.
TEST_F(ParkedFundsTest, AKeyThisServerWouldNotWriteIsLoggedAndLeftAsItIs) {
  ledger_.SetFund(501, 12, 100);
  const std::string server = CRedisWrapper::kKey_PlayFund + ":" + std::to_string(g_server_id);
  std::vector<std::string> foreign = {server + ":012:501:0", server + ":7:12:501:0"};
  std::sort(foreign.begin(), foreign.end());
  for (const std::string& key : foreign) {
    Given({"HSET", key, "player", "501", "clubid", "12", "fund", "5", "gold_type", "0"});
  }
  Park(12, 501, "2", 0);
  testsupport::LogCapture log;
  EXPECT_EQ(1, Refund());
  EXPECT_EQ(fund_type(102), ledger_.Fund(501, 12)) << "its own record alone";
  EXPECT_EQ(foreign, Keys(Pattern(0)));
  for (const std::string& key : foreign) {
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                           "not a fund record of this server, left as it is, key:" + key))
        << log.Dump();
  }
}

// The players' real money operations on the real game database: the club fund row and the
// gold count get the parked amounts back, once.
TEST_F(ParkedFundsTest, TheRealAccountsGetTheirAmountsBack) {
  AccountStore::Install(nullptr);
  DataLayer* game_db = DataLayer::getInstance();
  dbtest::Settings settings = DbSettings();
  settings["game_db"] = endpoints().mysql_database;
  ASSERT_EQ(0, game_db->Init(nullptr, *dbtest::AppCfg(dir_, settings)));
  const int club = 700000 + getpid() % 100000;
  const int mid = 800000 + getpid() % 100000;
  const std::string ids = std::to_string(club) + "," + std::to_string(mid);
  ASSERT_EQ("", ExecSql("DELETE FROM club_members WHERE club_id = " + std::to_string(club) +
                        "; DELETE FROM user WHERE Id = " + std::to_string(mid)));
  ASSERT_EQ("", ExecSql("INSERT INTO club_members (club_id, mid, club_fund) VALUES (" + ids +
                        ", 100.0); INSERT INTO user (Id, NumsCard2) VALUES (" +
                        std::to_string(mid) + ", 7)"));
  Park(club, mid, "12.5", 0);
  Park(club, mid, "30", 1);

  EXPECT_EQ(2, Refund(club));
  EXPECT_EQ(0, Refund(club));
  EXPECT_EQ("112.5", QueryScalar("SELECT club_fund FROM club_members WHERE club_id = " +
                                 std::to_string(club)));
  EXPECT_EQ("37", QueryScalar("SELECT NumsCard2 FROM user WHERE Id = " + std::to_string(mid)));
  EXPECT_TRUE(Keys(Pattern(0)).empty());

  ExecSql("DELETE FROM club_members WHERE club_id = " + std::to_string(club) +
          "; DELETE FROM user WHERE Id = " + std::to_string(mid));
  DataLayer::Destroy();
  AccountStore::Install(&ledger_);
}

}  // namespace
