// A league room's creation fee when the room pool refuses the room after the fee was taken: the
// fee goes back, or, when the account refuses it, it is parked where the start-up refund pays
// it, and the creator is told that the creation failed; and so it is, whatever becomes of the
// fee's statements (their answers lost, the process stopping, Redis answering late), and
// wherever the process stops between two of its steps. And the fee of a room that opened: given
// back when the session ends having barely played (a dismissal, the server stopping), kept once
// it played (a second game, or its first hand cut off), and, wherever the process dies, where
// ending the session at that moment would leave it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/RedisWrapper.h"
#include "Common/Tracer.h"
#include "Common/common.pb.h"
#include "db/DataLayer.h"
#include "db/db_fixture.h"
#include "gamemgr_fixture.h"
#include "harness/away_for_one_read.h"
#include "harness/fated_room_test.h"
#include "harness/stand_in_game_room.h"
#include "harness/money_test.h"
#include "src/money/AccountStore.h"
#include "src/money/MoneyChanges.h"
#include "src/money/ParkedFunds.h"
#include "src/RoomKinds.h"
#include "src/ServerGlobals.h"
#include "support/log_capture.h"

namespace gamemgrtest {
namespace {

constexpr int kLeagueCost = 5;  // the fixture's configuration
constexpr int kCards = 20;

// The real account store, except that it refuses, while told to, to give a creation fee back:
// a database that fails at that moment.
class FeeRefundRefusingStore : public AccountStore {
 public:
  explicit FeeRefundRefusingStore(AccountStore* real) : real_(real) {}
  std::optional<fund_type> ReadClubFund(int mid, int club_id) override {
    return real_->ReadClubFund(mid, club_id);
  }
  std::optional<int> ReadGold(int mid) override { return real_->ReadGold(mid); }
  MoneyOutcome ResolveChange(const std::string& id) override { return real_->ResolveChange(id); }
  MoneyOutcome ApplyClubFund(const FundChange& c, fund_type* after) override {
    return real_->ChangeClubFund(c, after);
  }
  MoneyOutcome ApplyCards(const CardChange& c, int* card_count) override {
    if (refuse_fee_returns && c.type == Tracer::emCreateReturn) return MoneyOutcome::kRefused;
    return real_->ChangeCards(c, card_count);
  }
  int WriteTableFunds(const std::vector<TableFund>& funds) override {
    return real_->WriteTableFunds(funds);
  }
  int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund,
                    std::string* pending) override {
    return real_->ReadTableFund(club_id, mid, gold_type, fund, pending);
  }
  int DeleteTableFund(const std::string& key) override { return real_->DeleteTableFund(key); }
  std::string GetClubName(int club_id) override { return real_->GetClubName(club_id); }

  bool refuse_fee_returns = false;

 private:
  AccountStore* real_;
};

class LeagueFeeTest : public GameMgrTest {
 protected:
  void SetUp() override {
    GameMgrTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    // A room kind that accepts every option; the manager's pool holds no room of it.
    RoomKinds::Register(kHoldem, nullptr, nullptr);
    previous_ = AccountStore::Install(&store_);
  }
  void TearDown() override {
    if (previous_ != nullptr) AccountStore::Install(previous_);
    RoomKinds::Unregister(kHoldem);
    GameMgrTest::TearDown();
  }

  int Cards(int mid) {
    int count = -1;
    auto rows = DataLayer::getInstance()->Query(
        "SELECT `NumsCard2` FROM `user` WHERE `Id` = " + std::to_string(mid) + ";");
    if (rows != nullptr && rows->RowCount() == 1) {
      count = static_cast<int>(rows->GetItemLong(0, "NumsCard2"));
    }
    return count;
  }

  // `mid` asks for a league table.
  void CreateLeagueRoom(int mid) {
    proto::CProtoReqCreateCsRoom create = CreateRequest(kHoldem);
    proto::CProtoDeZhouOption* dezhou = create.mutable_m_playtype()->mutable_m_dezhou();
    dezhou->set_m_room_name("league table");
    dezhou->set_m_small_blind("1");
    dezhou->set_m_game_time(60);
    dezhou->set_m_min_multiple(1);
    dezhou->set_m_max_multiple(2);
    dezhou->set_m_league_id(3);
    proto::CProtoClientVersion* version = create.mutable_m_clientversion();
    version->set_update_ver("");
    version->set_app_ver("");
    version->set_platform("");
    Deliver(common::emEpType_Client, mid, 20, &create);
  }

  static constexpr int kHoldem = 23;
  FeeRefundRefusingStore store_{&AccountStore::Get()};
  AccountStore* previous_ = nullptr;
};

TEST_F(LeagueFeeTest, AFeeTheRoomPoolMadeUselessGoesBackOrIsParkedForTheStartUpRefund) {
  enum class Then { kGoesBack, kRetryPaysIt, kNextStartPaysIt };
  struct Case {
    const char* what;
    int mid;
    Then then;
  };
  for (const Case& c :
       {Case{"the fee goes back", Id(1), Then::kGoesBack},
        Case{"the account refuses it: parked, and paid once it takes it", Id(2),
             Then::kRetryPaysIt},
        Case{"the account refuses it: parked, and the process stops", Id(3),
             Then::kNextStartPaysIt}}) {
    SCOPED_TRACE(c.what);
    const int mid = c.mid;
    Account(mid, 0);
    Sql("UPDATE `user` SET `NumsCard2` = " + std::to_string(kCards) + " WHERE `Id` = " +
        std::to_string(mid) + ";");
    const std::string key = AccountStore::TableFundKey(0, mid, 2);
    bool gone = false;
    CRedisWrapper::getInstance()->del({key}, gone);
    const bool refused = c.then != Then::kGoesBack;
    store_.refuse_fee_returns = refused;

    testsupport::LogCapture log;
    CreateLeagueRoom(mid);

    const auto replies = To<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom);
    ASSERT_EQ(1u, replies.size());
    EXPECT_NE(0, replies[0].m_errorcode()) << "the creation failed";
    fund_type parked = 0;
    EXPECT_EQ(refused ? 1 : 0, AccountStore::Get().ReadTableFund(0, mid, 2, &parked));
    if (!refused) {
      EXPECT_EQ(kCards, Cards(mid));
      continue;
    }
    EXPECT_EQ(kCards - kLeagueCost, Cards(mid));
    EXPECT_EQ(fund_type(kLeagueCost), parked);
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                           "league fee not returned now, still claimed, paid once the stores "
                           "take it, mid:" +
                               std::to_string(mid) + ",fee:" + std::to_string(kLeagueCost)))
        << log.Dump();

    store_.refuse_fee_returns = false;
    if (c.then == Then::kRetryPaysIt) {
      MoneyChanges::SettleAll();
      EXPECT_EQ(kCards, Cards(mid)) << "the retry pays it";
      EXPECT_EQ(0, AccountStore::Get().ReadTableFund(0, mid, 2, &parked));
    } else {
      MoneyChanges::ForgetAll();
      EXPECT_EQ(1, ParkedFunds().RefundAll(key, g_game_id));
    }
    // Whichever paid it, nothing is left to pay again.
    EXPECT_EQ(0, ParkedFunds().RefundAll(key, g_game_id));
    EXPECT_EQ(kCards, Cards(mid));
  }
}

// The fee's debit, or its return, meets a fate: the creator asked for the table through the
// manager; after the stop and the next start his room cards are what they were.
struct FeePath {
  const char* name;
  const char* marker;
  const char* completion;
  bool credit;
};

class LeagueFeePaidOnceTest : public roomtest::FatedRoomTest<LeagueFeeTest, FeePath> {
 protected:
  void SetUp() override {
    LeagueFeeTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    StartMoney("", 0);
  }
};

const FeePath kFeePaths[] = {
    {"TheFee", ",-5);", ",5);", false},
    {"ItsReturn", ",5);", ",5);", true},
};

TEST_P(LeagueFeePaidOnceTest, TheFeeOfATableThatCannotOpenComesBackOnce) {
  const int mid = Id(3);
  money_->Open(mid, 0, kCards);
  Play(
      [&] {
        Arm();
        CreateLeagueRoom(mid);
        const auto replies = To<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom);
        ASSERT_EQ(1u, replies.size());
        EXPECT_NE(0, replies[0].m_errorcode()) << "the creation failed";
      },
      [&] { EXPECT_EQ(kCards, money_->Gold(mid)); });
}

INSTANTIATE_TEST_SUITE_P(PathsAndFates, LeagueFeePaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kFeePaths),
                                            ::testing::ValuesIn(roomtest::kFates)),
                         roomtest::PathAndFateName<FeePath>);
// Stopped, the fee and its return are one path.
INSTANTIATE_TEST_SUITE_P(PathsStopped, LeagueFeePaidOnceTest,
                         ::testing::Combine(::testing::Values(kFeePaths[0]),
                                            ::testing::Values(roomtest::Fate::kStopped)),
                         roomtest::PathAndFateName<FeePath>);

// A league table asked for while the creator's room cards could not be read (the database
// believed away), every store answering again by the time the fee is judged: nobody read his
// cards, so he is told to try again and nothing is taken; asked again, the fee is judged on his
// cards, which pay it (the pool, having no room, then refuses the table and gives it back).
class LeagueFeeUnreadCardsTest : public LeagueFeeTest {
 protected:
  void SetUp() override {
    LeagueFeeTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    money_ = std::make_unique<roomtest::MoneyFaults>();
    roomtest::MoneyStarted(*money_);
  }
  void TearDown() override {
    money_.reset();  // puts the fixture's account store and data layer back
    LeagueFeeTest::TearDown();
  }

  std::unique_ptr<roomtest::MoneyFaults> money_;
};

TEST_F(LeagueFeeUnreadCardsTest, TheCreatorIsToldToTryAgain) {
  const int mid = money_->Mid(0);
  money_->Open(mid, 0, kCards);
  {
    roomtest::AwayForOneRead away(money_.get(), ios_);
    CreateLeagueRoom(mid);
    EXPECT_TRUE(away.Met()) << away.error();
  }
  // He is told of his room cards each time the fee moves them.
  const auto told_cards = [this, mid] {
    return To<proto::CProtoNotifyFortune>(mid, proto::NotifyFortune).size();
  };
  auto replies = To<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom);
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(proto::ERROR_SERVER_ERROR, replies[0].m_errorcode()) << "not ERROR_GOLD_LACK";
  EXPECT_EQ(0u, told_cards()) << "no fee taken";
  EXPECT_EQ(kCards, money_->Gold(mid));
  EXPECT_EQ(std::nullopt, money_->Claim(mid, ParkedFunds::kRoomCardsOwed));

  CreateLeagueRoom(mid);
  replies = To<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom);
  ASSERT_EQ(2u, replies.size());
  EXPECT_NE(0, replies[1].m_errorcode()) << "the pool has no room";
  EXPECT_LT(0u, told_cards()) << "the fee taken";
  EXPECT_EQ(kCards, money_->Gold(mid)) << "and given back";
}

// A pool of two stand-in poker rooms, so that a league table opens: its games are not played,
// only started and ended as a game room does. The room manager reads its settings from a
// database of the test's own; it is brought up once the money's stores are in place.
class LeagueRoomTest : public LeagueFeeTest {
 protected:
  void TearDown() override {
    gm_.reset();
    if (!pool_db_.empty()) ExecSql("DROP DATABASE IF EXISTS " + pool_db_);
    LeagueFeeTest::TearDown();
  }

  void OpenPool() {
    pool_db_ = "leaguepool" + std::to_string(getpid());
    const std::string game_db = endpoints().mysql_database;
    Sql("DROP DATABASE IF EXISTS " + pool_db_ + "; CREATE DATABASE " + pool_db_ +
        "; CREATE TABLE " + pool_db_ + ".game_servers LIKE " + game_db +
        ".game_servers; CREATE TABLE " + pool_db_ + ".club_news LIKE " + game_db +
        ".club_news; CREATE VIEW " + pool_db_ + ".user AS SELECT * FROM " + game_db +
        ".user; CREATE VIEW " + pool_db_ + ".club AS SELECT * FROM " + game_db +
        ".club; INSERT INTO " + pool_db_ +
        ".game_servers (server_id, play_type, room_count, maxplayer, maxseat) VALUES (" +
        std::to_string(g_server_id) + ", " + std::to_string(kHoldem) + ", 2, 9, 9)");
    dbtest::Settings settings = {{"host", endpoints().mysql_host},
                                 {"port", std::to_string(endpoints().mysql_port)},
                                 {"user", endpoints().mysql_user},
                                 {"passwd", endpoints().mysql_password},
                                 {"game_db", pool_db_},
                                 {"play_log_db", "vantor_play_log"},
                                 {"office_db", "vantor_office"}};
    ASSERT_EQ(0, pool_layer_.Init(nullptr, *dbtest::AppCfg(cfg_dir_, settings)));
    RoomKinds::Register(
        kHoldem,
        [](int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios, RoomTimer* timer) {
          return std::make_unique<roomtest::StandInGameRoom>(roomid, cfg, ios, timer);
        },
        nullptr);
    gm_.reset();  // the one without rooms uninstalls itself first
    GameMgr::Options options;
    options.rooms.db = &pool_layer_;
    gm_ = std::make_unique<GameMgr>(ios_, options);
    GameMgr* manager = gm_.get();
    ASSERT_EQ(0, gm_->GetRoomMgr()->Initialize(
                     [manager](PlayerInterface* player, bool notify) {
                       return manager->Kick(player, notify);
                     },
                     nullptr));
  }

  // `mid` opens a league table: its room.
  roomtest::StandInGameRoom* OpenLeagueRoom(int mid) {
    const size_t earlier = To<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom).size();
    CreateLeagueRoom(mid);
    const auto replies = To<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom);
    if (replies.size() != earlier + 1 || replies.back().m_errorcode() != 0) {
      ADD_FAILURE() << "the table did not open";
      return nullptr;
    }
    return dynamic_cast<roomtest::StandInGameRoom*>(
        gm_->GetRoomMgr()->GetRoomObject(replies.back().room_id()));
  }

 private:
  std::string pool_db_;
  testsupport::TempDir cfg_dir_;
  DataLayerImpl pool_layer_;
};

// The same on the players' real accounts and fund records, for a process that dies.
class LeagueRoomCrashTest : public LeagueRoomTest {
 protected:
  void SetUp() override {
    LeagueRoomTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    money_ = std::make_unique<roomtest::MoneyFaults>();
    if (!roomtest::MoneyStarted(*money_)) return;
    OpenPool();
  }
  void TearDown() override {
    gm_.reset();
    money_.reset();
    LeagueRoomTest::TearDown();
  }

  // What the creator's record of room cards owed claims; 0 when there is none.
  fund_type Owed(int mid) {
    fund_type owed = 0;
    AccountStore::Get().ReadTableFund(0, mid, ParkedFunds::kRoomCardsOwed, &owed);
    return owed;
  }

  std::unique_ptr<roomtest::MoneyFaults> money_;
};

TEST_F(LeagueRoomCrashTest, TheFeeOfATableThatOpenedComesBackAtTheStartAfterACrash) {
  const int mid = Id(5);
  money_->Open(mid, 0, kCards);
  ASSERT_NE(nullptr, OpenLeagueRoom(mid));
  EXPECT_EQ(kCards - kLeagueCost, money_->Gold(mid)) << "the fee is taken";
  EXPECT_EQ(fund_type(kLeagueCost), Owed(mid)) << "and claimed while the table may give it back";

  EXPECT_EQ(1, money_->Restart());
  EXPECT_EQ(kCards, money_->Gold(mid));
  EXPECT_EQ(0, money_->Records());
}

TEST_F(LeagueRoomCrashTest, EachTableOfOneCreatorGivesBackOrKeepsItsOwnFee) {
  const int mid = Id(6);
  money_->Open(mid, 0, kCards);
  roomtest::StandInGameRoom* played = OpenLeagueRoom(mid);
  ASSERT_NE(nullptr, played);
  // He leaves the first table to open a second one.
  gm_->Kick(gm_->GetPlayer(mid), false);
  roomtest::StandInGameRoom* idle = OpenLeagueRoom(mid);
  ASSERT_NE(nullptr, idle);
  EXPECT_EQ(kCards - 2 * kLeagueCost, money_->Gold(mid));
  EXPECT_EQ(fund_type(2 * kLeagueCost), Owed(mid));

  played->StartGame();
  played->set_game_state(RoomInterface::Waiting);
  played->StartGame();
  EXPECT_EQ(fund_type(kLeagueCost), Owed(mid)) << "the first table keeps its fee";
  idle->GmDismiss();
  EXPECT_EQ(kCards - kLeagueCost, money_->Gold(mid)) << "the second gives its fee back";
  EXPECT_EQ(fund_type(0), Owed(mid));

  EXPECT_EQ(0, money_->Restart()) << "nothing is left to give back";
  EXPECT_EQ(kCards - kLeagueCost, money_->Gold(mid));
}

// A fee given back is announced to the creator only when his room cards are his again: when
// Redis cannot record the return (the payment named in his record of room cards owed), nothing
// is paid and the record goes on claiming the fee; once Redis takes the record again, the retry
// pays it and tells him, while the process lives on, and the next start finds nothing to pay.
TEST_F(LeagueRoomCrashTest, AFeeReturnedIsAnnouncedOnlyOnceItIsPaid) {
  enum class Redis { kTakesTheRecord, kRefusesTheWrite, kIsAway };
  struct Case {
    const char* what;
    int mid;
    Redis redis;
  };
  const Case cases[] = {
      {"Redis records the return", Id(7), Redis::kTakesTheRecord},
      {"Redis reads the record but refuses to write it", Id(8), Redis::kRefusesTheWrite},
      {"Redis is away", Id(9), Redis::kIsAway},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    money_->Open(c.mid, 0, kCards);
    roomtest::StandInGameRoom* room = OpenLeagueRoom(c.mid);
    ASSERT_NE(nullptr, room);
    const int roomid = room->GetID();
    const auto notices = [&] {
      return To<proto::CProtoNotifyReturnDiamond>(c.mid, proto::NotifyReturnDiamond);
    };
    if (c.redis == Redis::kRefusesTheWrite) {
      ASSERT_TRUE(money_->redis().RefuseWrites(true));
    }
    if (c.redis == Redis::kIsAway) money_->RedisGoesDown();

    testsupport::LogCapture log;
    room->GmDismiss();
    const int warned = log.Count(google::GLOG_WARNING,
                                 "league fee not returned now, still claimed, paid and announced "
                                 "once the stores take it, roomid:" +
                                     std::to_string(roomid) + ",mid:" + std::to_string(c.mid) +
                                     ",cost:" + std::to_string(kLeagueCost));
    if (c.redis != Redis::kTakesTheRecord) {
      EXPECT_TRUE(notices().empty()) << "nothing was given back";
      EXPECT_EQ(1, warned) << log.Dump();
      money_->RetryRounds();
      EXPECT_TRUE(notices().empty()) << "nor while Redis still cannot record it";
      EXPECT_EQ(kCards - kLeagueCost, money_->Gold(c.mid));
      if (c.redis == Redis::kRefusesTheWrite) {
        EXPECT_EQ(fund_type(kLeagueCost), Owed(c.mid)) << "still claimed";
        ASSERT_TRUE(money_->redis().RefuseWrites(false));
      } else {
        ASSERT_TRUE(money_->RedisComesBack()) << money_->error();
        EXPECT_EQ(fund_type(kLeagueCost), Owed(c.mid)) << "still claimed";
      }
      money_->RetryRounds();
    } else {
      EXPECT_EQ(0, warned) << log.Dump();
    }

    // Paid once without a restart, and told once, of this room's fee.
    ASSERT_EQ(1u, notices().size());
    EXPECT_EQ(roomid, notices()[0].roomid());
    EXPECT_EQ(kLeagueCost, notices()[0].diamond());
    EXPECT_EQ(0, notices()[0].game_count());
    EXPECT_EQ(kCards, money_->Gold(c.mid));
    EXPECT_EQ(fund_type(0), Owed(c.mid));
    EXPECT_EQ(0, money_->Restart()) << "the next start finds nothing to pay";
    EXPECT_EQ(kCards, money_->Gold(c.mid));
    EXPECT_EQ(1u, notices().size());
  }
}

// A league table's path (a row of `Path`) on the players' real accounts, meeting each fate.
template <typename Path>
class LeagueFatedTest : public roomtest::FatedRoomTest<LeagueRoomTest, Path> {
 protected:
  void SetUp() override {
    LeagueRoomTest::SetUp();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFailure()) return;
    if (this->StartMoney("", 0)) this->OpenPool();
  }
  void TearDown() override {
    this->gm_.reset();  // its rooms go while the money's stores are still there
    roomtest::FatedRoomTest<LeagueRoomTest, Path>::TearDown();
  }
};

// The retry that gives a fee back once Redis takes its record again, its credit meeting every
// fate, or the process stopping between each two of its steps: the fee comes back exactly once,
// and the creator is told of it when the process that paid it knows it did.
class LeagueFeeRetryTest : public LeagueFatedTest<FeePath> {};

// Whether the process that gives a fee back learns that it did, and so tells its creator: its
// answer heard, or the lost one looked up; not when the process stops before it knows, nor when
// Redis holds the record's writes, so that nothing is paid and the next start pays it.
bool KnowsItPaid(roomtest::Fate fate) {
  return fate == roomtest::Fate::kLookedUp || fate == roomtest::Fate::kStalled ||
         fate == roomtest::Fate::kRetried || fate == roomtest::Fate::kStopped ||
         fate == roomtest::Fate::kLateRedis;
}

TEST_P(LeagueFeeRetryTest, AFeeRedisWouldNotLetGoIsGivenBackOnceItTakesTheRecordAgain) {
  const int mid = Id(3);
  money_->Open(mid, 0, kCards);
  int roomid = 0;
  Play(
      [&] {
        roomtest::StandInGameRoom* room = OpenLeagueRoom(mid);
        ASSERT_NE(nullptr, room);
        roomid = room->GetID();
        ASSERT_TRUE(money_->redis().RefuseWrites(true));
        room->GmDismiss();
        ASSERT_TRUE(money_->redis().RefuseWrites(false));
        ASSERT_EQ(kCards - kLeagueCost, money_->Gold(mid)) << "left claimed";
        Arm();
        money_->RetryRounds();
      },
      [&] { EXPECT_EQ(kCards, money_->Gold(mid)); });

  // With Redis's answers late, the retry pays it once a write is answered in time, or the next
  // start does: told once, or not at all.
  const auto notices = To<proto::CProtoNotifyReturnDiamond>(mid, proto::NotifyReturnDiamond);
  const roomtest::Fate fate = std::get<1>(GetParam());
  if (!KnowsItPaid(fate) && (fate != roomtest::Fate::kLateRedis || notices.empty())) {
    EXPECT_TRUE(notices.empty());
    return;
  }
  ASSERT_EQ(1u, notices.size());
  EXPECT_EQ(roomid, notices[0].roomid());
  EXPECT_EQ(kLeagueCost, notices[0].diamond());
}

const FeePath kRetryPath[] = {{"TheRetry", ",5);", ",5);", true}};

INSTANTIATE_TEST_SUITE_P(PathsAndFates, LeagueFeeRetryTest,
                         ::testing::Combine(::testing::ValuesIn(kRetryPath),
                                            ::testing::ValuesIn(roomtest::kFates)),
                         roomtest::PathAndFateName<FeePath>);
INSTANTIATE_TEST_SUITE_P(PathsStopped, LeagueFeeRetryTest,
                         ::testing::Combine(::testing::ValuesIn(kRetryPath),
                                            ::testing::Values(roomtest::Fate::kStopped)),
                         roomtest::PathAndFateName<FeePath>);

// How the session of a league table goes on from where the path starts, and where that leaves
// its fee: the creator's room cards once the session ended (or the process died at the end).
struct SessionPath {
  const char* name;
  const char* marker;
  const char* completion;
  bool credit;
  bool opens_in_path;  // the table opens after Arm(); otherwise before it
  int games;           // games started (and, but for a hand cut off, ended)
  enum Ending { kNone, kDismissed, kCutOffInHand, kServerStops } ending;
  int cards;      // the creator's room cards at the end: the fee given back or kept
  bool returned;  // the room gives the fee back (not the next start), and tells the creator
};

class LeagueSessionTest : public LeagueFatedTest<SessionPath> {};

const SessionPath kSessionPaths[] = {
    {"TheTableOpens", "", "", false, true, 0, SessionPath::kNone, kCards, false},
    {"DismissedBeforeAGame", ",5);", ",5);", true, false, 0, SessionPath::kDismissed, kCards,
     true},
    {"ItsFirstGameThenDismissed", ",5);", ",5);", true, false, 1, SessionPath::kDismissed,
     kCards, true},
    {"ItsFirstGameThenTheServerStops", ",5);", ",5);", true, false, 1,
     SessionPath::kServerStops, kCards, true},
    {"CutOffInItsFirstHand", "", "", false, false, 1, SessionPath::kCutOffInHand,
     kCards - kLeagueCost, false},
    {"ItsSecondGameStarts", "", "", false, false, 2, SessionPath::kNone, kCards - kLeagueCost,
     false},
    {"TwoGamesThenDismissed", "", "", false, false, 2, SessionPath::kDismissed,
     kCards - kLeagueCost, false},
};

TEST_P(LeagueSessionTest, TheFeeIsGivenBackOrKeptAsTheSessionEndingThenWould) {
  const SessionPath& path = std::get<0>(GetParam());
  const int mid = Id(4);
  money_->Open(mid, 0, kCards);
  // Stopped, the moments between two games are quiet ones too.
  const auto quiet = [&](const std::string& what) {
    if (steps_ != nullptr) steps_->Mark(what);
  };
  int roomid = 0;
  Play(
      [&] {
        if (path.opens_in_path) Arm();
        roomtest::StandInGameRoom* room = OpenLeagueRoom(mid);
        ASSERT_NE(nullptr, room);
        roomid = room->GetID();
        if (!path.opens_in_path) Arm();
        for (int game = 1; game <= path.games; ++game) {
          room->StartGame();
          if (game == path.games && path.ending == SessionPath::kCutOffInHand) break;
          room->set_game_state(RoomInterface::Waiting);
          quiet("game " + std::to_string(game) + " played");
        }
        if (path.ending == SessionPath::kDismissed || path.ending == SessionPath::kCutOffInHand) {
          room->GmDismiss();
        }
        if (path.ending == SessionPath::kServerStops) gm_->GetRoomMgr()->OnServerStopping();
      },
      [&] { EXPECT_EQ(path.cards, money_->Gold(mid)); });

  // Told once, of this room's fee, if its own return reached him; never of one still owed.
  const auto notices = To<proto::CProtoNotifyReturnDiamond>(mid, proto::NotifyReturnDiamond);
  if (!path.returned || !KnowsItPaid(std::get<1>(GetParam()))) {
    EXPECT_TRUE(notices.empty());
    return;
  }
  ASSERT_EQ(1u, notices.size());
  EXPECT_EQ(roomid, notices[0].roomid());
  EXPECT_EQ(kLeagueCost, notices[0].diamond());
  EXPECT_EQ(path.games, notices[0].game_count());
}

INSTANTIATE_TEST_SUITE_P(PathsStopped, LeagueSessionTest,
                         ::testing::Combine(::testing::ValuesIn(kSessionPaths),
                                            ::testing::Values(roomtest::Fate::kStopped)),
                         roomtest::PathAndFateName<SessionPath>);
// The return out of the creator's record, its statement meeting every fate.
INSTANTIATE_TEST_SUITE_P(PathsAndFates, LeagueSessionTest,
                         ::testing::Combine(::testing::Values(kSessionPaths[1]),
                                            ::testing::ValuesIn(roomtest::kFates)),
                         roomtest::PathAndFateName<SessionPath>);

}  // namespace
}  // namespace gamemgrtest
