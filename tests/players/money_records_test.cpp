// A player's gold_log records as an operator reconciles them, against the real services with
// the record worker running as in the server: they reach the logger in the order of his money
// moves, each with his fund right after its own move (a chain: the fund before a change plus
// the change is the fund after it; a move made at the table leaves the fund alone), never a
// fund nobody read, and with his country as it stands when the record goes out.
#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <regex>
#include <string>
#include <vector>

#include "Common/RedisWrapper.h"
#include "db/DataLayer.h"
#include "player_fixture.h"
#include "src/money/AccountStore.h"
#include "src/money/KnownFunds.h"
#include "src/PlayerCountries.h"
#include "src/RecordWorker.h"
#include "support/db_config.h"
#include "support/log_capture.h"
#include "vantor2/blocking_calls.h"
#include "vantor2/mysql_wrapper.h"

namespace playertest {
namespace {

using vantor2::BlockingCalls;

constexpr int kBuyIn = 3;
constexpr int kStandUp = 4;
constexpr int kHandResult = 15;

// One gold_log record as the logger got it.
struct GoldRow {
  int mid;
  std::string change;
  std::string after;
  int type;
  std::string country;

  bool operator==(const GoldRow& o) const {
    return mid == o.mid && change == o.change && after == o.after && type == o.type &&
           country == o.country;
  }
};

std::ostream& operator<<(std::ostream& out, const GoldRow& r) {
  return out << "{" << r.mid << ", " << r.change << ", after " << r.after << ", type " << r.type
             << ", '" << r.country << "'}";
}

class MoneyRecordsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    BlockingCalls::MarkLoopThread();
    for (int n = 0; n < 10; ++n) {
      KnownFunds::ForgetPlayer(Id(n));
      PlayerCountries::Forget(Id(n));
    }
    Account(Id(0));
    Member(Id(0), Id(5), "1000.0");
    player_ = Loaded(Id(0));
  }
  void TearDown() override {
    RecordWorker::Get().Stop();
    bool ignored = false;
    CRedisWrapper::getInstance()->del({ProfileKey(Id(0)), ProfileKey(Id(1))}, ignored);
    player_.reset();
    PlayerTest::TearDown();
  }

  // The worker reads through `db` (the game database when null).
  void StartWorker(std::unique_ptr<Database> db = nullptr) {
    if (db == nullptr) db = DataLayer::getInstance()->OpenConnection();
    ASSERT_TRUE(RecordWorker::Get().Start(loop_, std::move(db)));
  }

  // The worker's link reaches a database without the members' table: every reading fails, as
  // in an outage of the database, while the table's own changes go through.
  void StartWorkerUnableToRead() {
    DBConfig_type broken = testsupport::GameDbConfig(endpoints());
    broken.db = "vantor_app_log";
    auto db = std::make_unique<Database>();
    ASSERT_TRUE(db->Connect(broken)) << db->GetLastError();
    StartWorker(std::move(db));
  }

  // Another member of the club, with `fund`, loaded.
  std::unique_ptr<Player> Other(const std::string& fund) {
    Account(Id(1));
    Member(Id(1), Id(5), fund);
    return Loaded(Id(1));
  }

  static std::string ProfileKey(int mid) {
    return CRedisWrapper::kKey_UserBasicInfo + std::to_string(mid);
  }
  void SetCountry(int mid, const std::string& country) {
    ASSERT_EQ(0, CRedisWrapper::getInstance()->hset(ProfileKey(mid), "parent_country", country));
  }

  // The player's moves, as a hold'em table makes them.
  void Change(Player* player, double change, int type) {
    std::string room = "9", agent = "0";
    ASSERT_EQ(MoneyOutcome::kApplied,
              player->update_club_fund(change, Id(5), 0, 23, 1, type, room, agent));
  }
  void Result(Player* player, double change) {
    std::string room = "9", agent = "0";
    ASSERT_EQ(0, player->insert_gold_log(change, Id(5), 250, 23, 1, kHandResult, room, agent));
  }

  // The gold_log records the logger got, in order.
  std::vector<GoldRow> GoldRows() const {
    static const std::regex value(
        R"(INSERT INTO `gold_log`.*VALUE\(\d+,(\d+),(-?[\d.]+),(-?[\d.]+),-?[\d.]+,(\d+),.*'([^']*)'\);)");
    std::vector<GoldRow> rows;
    for (const std::string& sql : Records()) {
      std::smatch m;
      if (!std::regex_match(sql, m, value)) continue;
      rows.push_back({std::stoi(m[1]), m[2], m[3], std::stoi(m[4]), m[5]});
    }
    return rows;
  }

  boost::asio::io_service loop_;
  std::unique_ptr<Player> player_;
};

TEST_F(MoneyRecordsTest, RecordsFollowTheMovesEachWithTheFundItsMoveLeft) {
  StartWorker();
  Change(player_.get(), -200, kBuyIn);
  // A hand's result moves chips at the table: the fund stays where the buy-in left it, known
  // without a reading.
  const BlockingCalls::Figures before = BlockingCalls::Read();
  Result(player_.get(), 50);
  EXPECT_EQ(before.mysql, BlockingCalls::Read().mysql) << "the loop waits for nothing";
  Change(player_.get(), 250, kStandUp);
  RecordWorker::Get().Drain();

  const int me = Id(0);
  EXPECT_EQ((std::vector<GoldRow>{{me, "-200.0", "800.0", kBuyIn, ""},
                                  {me, "50.0", "800.0", kHandResult, ""},
                                  {me, "250.0", "1050.0", kStandUp, ""}}),
            GoldRows());
  EXPECT_TRUE(RecordErrors().empty());
}

TEST_F(MoneyRecordsTest, AFundNobodyKnowsIsReadAsideAndItsRecordsWaitForIt) {
  StartWorker();
  auto other = Other("64.0");
  const BlockingCalls::Figures before = BlockingCalls::Read();
  Result(other.get(), 4);
  Result(other.get(), -2);
  EXPECT_EQ(before.mysql, BlockingCalls::Read().mysql) << "read by the worker, not the loop";
  other.reset();  // the records do not need the player any more
  EXPECT_TRUE(GoldRows().empty()) << "nothing is sent before the fund is known";
  RecordWorker::Get().Drain();
  EXPECT_EQ((std::vector<GoldRow>{{Id(1), "4.0", "64.0", kHandResult, ""},
                                  {Id(1), "-2.0", "64.0", kHandResult, ""}}),
            GoldRows());
}

TEST_F(MoneyRecordsTest, ARecordStatesNoFundNobodyReadWhenTheDatabaseFails) {
  StartWorkerUnableToRead();
  testsupport::LogCapture log;

  // His fund is known from his buy-in: his result needs no reading at all.
  Change(player_.get(), -200, kBuyIn);
  Result(player_.get(), 50);
  // Nobody has read the other player's fund yet, and it cannot be read: his records wait.
  auto other = Other("300.0");
  Result(other.get(), -198);
  RecordWorker::Get().Drain();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "not read, records held until it is known"))
      << log.Dump();
  // His stand-up changes the fund: it stood at 102 before it, which is what his result left.
  Change(other.get(), 102, kStandUp);
  Change(player_.get(), 250, kStandUp);
  RecordWorker::Get().Drain();

  EXPECT_EQ((std::vector<GoldRow>{{Id(0), "-200.0", "800.0", kBuyIn, ""},
                                  {Id(0), "50.0", "800.0", kHandResult, ""},
                                  {Id(1), "-198.0", "300.0", kHandResult, ""},
                                  {Id(1), "102.0", "402.0", kStandUp, ""},
                                  {Id(0), "250.0", "1050.0", kStandUp, ""}}),
            GoldRows());
}

TEST_F(MoneyRecordsTest, ARecordHeldForAFundNotReadGoesOutWhenAStopAsksAgain) {
  StartWorkerUnableToRead();
  auto other = Other("300.0");
  const size_t held_before = KnownFunds::Held();
  Result(other.get(), -198);
  RecordWorker::Get().Drain();
  ASSERT_EQ(held_before + 1, KnownFunds::Held());
  ASSERT_TRUE(GoldRows().empty());

  // The database answers again; nothing else moves his fund; the stop asks again.
  RecordWorker::Get().Stop();
  StartWorker();
  KnownFunds::AskAgain();
  RecordWorker::Get().Drain();

  EXPECT_EQ(held_before, KnownFunds::Held());
  EXPECT_EQ((std::vector<GoldRow>{{Id(1), "-198.0", "300.0", kHandResult, ""}}), GoldRows());
}

// The funds known here are bounded: once as many others became known after his fund was last
// used, it is forgotten, and his next record waits for it to be read as for a fund nobody knows
// (another server moved it meanwhile). A fund whose records wait for a reading is never
// forgotten: they go out once it is read.
TEST_F(MoneyRecordsTest, AFundLongUnusedIsForgottenButNeverOneThatRecordsWaitFor) {
  StartWorkerUnableToRead();
  auto other = Other("300.0");
  Result(other.get(), -198);
  Change(player_.get(), -200, kBuyIn);
  RecordWorker::Get().Drain();
  Sql("UPDATE `club_members` SET `club_fund` = 500 WHERE `mid` = " + std::to_string(Id(0)) +
      " AND `club_id` = " + std::to_string(Id(5)));  // moved by another server
  // Members credited once, never seen again.
  const int others = static_cast<int>(KnownFunds::kMostKept);
  for (int n = 1; n <= others; ++n) KnownFunds::Read(-n, Id(5), 0);
  RecordWorker::Get().Stop();
  StartWorker();  // the database answers again

  Result(player_.get(), 50);
  KnownFunds::AskAgain();
  RecordWorker::Get().Drain();
  for (int n = 1; n <= others; ++n) KnownFunds::ForgetPlayer(-n);

  EXPECT_EQ((std::vector<GoldRow>{{Id(0), "-200.0", "800.0", kBuyIn, ""},
                                  {Id(0), "50.0", "500.0", kHandResult, ""},
                                  {Id(1), "-198.0", "300.0", kHandResult, ""}}),
            GoldRows());
}

TEST_F(MoneyRecordsTest, ARecordCarriesTheCountryAsItStandsWhenItGoesOut) {
  StartWorker();
  SetCountry(Id(0), "NZ");
  Change(player_.get(), 10, kStandUp);
  RecordWorker::Get().Drain();
  SetCountry(Id(0), "AU");  // changed on the web site during his session
  const BlockingCalls::Figures before = BlockingCalls::Read();
  Change(player_.get(), 10, kStandUp);
  EXPECT_EQ(before.redis, BlockingCalls::Read().redis) << "read by the worker, not the loop";
  RecordWorker::Get().Drain();
  // Redis away: the country last read stands in; a player never read has none to show, and
  // the operator is told.
  auto other = Other("64.0");
  SetCountry(Id(1), "FR");
  testsupport::LogCapture log;
  ConnectRedis(1, 200);  // nothing listens there
  Result(player_.get(), 5);
  Result(other.get(), 1);
  RecordWorker::Get().Drain();
  ConnectRedis(0);

  const int me = Id(0);
  EXPECT_EQ((std::vector<GoldRow>{{me, "10.0", "1010.0", kStandUp, "NZ"},
                                  {me, "10.0", "1020.0", kStandUp, "AU"},
                                  {me, "5.0", "1020.0", kHandResult, "AU"},
                                  {Id(1), "1.0", "64.0", kHandResult, ""}}),
            GoldRows());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "record without a country")) << log.Dump();
}

// The country comes from the web site's profile, unchecked: one longer than the records' column
// is cut to it at a character boundary, and every record carrying it still runs.
TEST_F(MoneyRecordsTest, ACountryLongerThanTheColumnIsCutAndTheRecordStillRuns) {
  StartWorker();
  std::string accented;  // 70 characters of two bytes each
  for (int n = 0; n < 70; ++n) accented += "\xc3\xa9";
  const struct {
    std::string country;
    std::string recorded;
  } cases[] = {
      {std::string(70, 'N'), std::string(64, 'N')},
      {accented, accented.substr(0, 128)},
  };
  for (const auto& c : cases) {
    SetCountry(Id(0), c.country);
    Change(player_.get(), 10, kStandUp);
    RecordWorker::Get().Drain();
    ASSERT_FALSE(GoldRows().empty());
    EXPECT_EQ(c.recorded, GoldRows().back().country);
  }
  EXPECT_EQ(2u, GoldRows().size());
  EXPECT_TRUE(RecordErrors().empty()) << RecordErrors().front();
}

}  // namespace
}  // namespace playertest
