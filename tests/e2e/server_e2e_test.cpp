// The server program end to end: a child process on the real MariaDB and Redis, reached only
// through the stand-in gateway, which also runs its SQL records as the logger service does.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/game_client.pb.h"
#include "e2e/server/test_server.h"
#include "e2esupport/server_process.h"
#include "e2esupport/site_test.h"
#include "support/db_config.h"
#include "support/number_lease.h"
#include "tools/scripted_client.h"
#include "vantor2/mysql_wrapper.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class ServerE2eTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    sid_ = ServerSite::OwnServerId();
    mid_ = 900000 + testsupport::ProcessSlot() * 10;
    Sql(site_.AddServer(sid_, 23, 2, 6, 6));
    Sql(site_.Sql("DELETE FROM `user` WHERE `Id` BETWEEN " + std::to_string(mid_) + " AND " +
                  std::to_string(mid_ + 9) + ";"));
    for (int n = 0; n < 2; ++n) {
      Sql(site_.Sql("INSERT INTO `user` (`Id`, `Nike`, `NumsCard2`) VALUES (" +
                    std::to_string(mid_ + n) + ", 'e2e" + std::to_string(n) + "', 10);"));
    }
  }
  void TearDown() override {
    if (sid_ != 0) {
      ExecSql("DELETE FROM `game_servers` WHERE `server_id` = " + std::to_string(sid_) + ";");
    }
  }

  static void Sql(const std::string& error) { ASSERT_TRUE(error.empty()) << error; }
  // Starts `server` and waits until it registered with the stand-in and serves.
  void Serve(ServerProcess& server) {
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(gateway_.WaitFor([&] { return !gateway_.Registrations().empty(); }, seconds(30)))
        << server.Log();
    ASSERT_TRUE(gateway_.WaitFor([&] { return Status() == "0"; })) << server.Log();
  }
  std::string Status() {
    return QueryScalar("SELECT `status` FROM `game_servers` WHERE `server_id` = " +
                       std::to_string(sid_) + ";");
  }
  template <typename Message>
  std::vector<Message> Replies(int mid, int cmd) {
    return site_.Replies<Message>(mid, cmd);
  }
  template <typename Message>
  bool Await(int mid, int cmd, size_t count) {
    return site_.Await<Message>(mid, cmd, count);
  }
  bool Bridged(int mid) { return site_.Bridged(mid); }
  static proto::CProtoReqCreateCsRoom Create() {
    proto::CProtoReqCreateCsRoom create;
    proto::CProtoCommonOption* comm = create.mutable_m_playtype()->mutable_m_comm();
    comm->set_create_for_other(false);
    comm->set_m_roundcount(1);
    comm->set_m_aa(false);
    comm->set_m_basescore("1");
    comm->set_m_playercount(6);
    comm->set_m_gameid(23);
    standin::FillClientVersion(create.mutable_m_clientversion());
    return create;
  }

  int sid_ = 0;
  int mid_ = 0;
};

// Rewrites one attribute text of the run folder's cfg.xml.
void EditCfg(const ServerProcess& server, const std::string& from, const std::string& to) {
  const std::filesystem::path cfg = server.dir().path() / "cfg.xml";
  std::ifstream in(cfg);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  server.dir().Write("cfg.xml", text);
}

TEST_F(ServerE2eTest, StartsRegistersServesStopsGracefullyAndExitsOnSigterm) {
  ServerProcess server(endpoints(), sid_);
  const time_t started = time(nullptr);
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(gateway_.WaitFor([&] { return !gateway_.Registrations().empty(); }, seconds(30)))
      << server.Log();
  proto::CProtoReqServerRegist regist;
  ASSERT_TRUE(gateway_.Registrations().front().As(&regist));
  EXPECT_EQ(regist.game_type(), 23);
  EXPECT_EQ(regist.begin_room_id(), 0);
  EXPECT_EQ(regist.end_room_id(), 0);
  EXPECT_GE(regist.start_time(), started);
  EXPECT_EQ(gateway_.Registrations().front().head.src().id(), sid_);
  EXPECT_EQ(server.PidFile(), server.dir().path().string() + " " + std::to_string(server.pid()));
  ASSERT_TRUE(gateway_.WaitFor([&] { return Status() == "0"; })) << server.Log();
  // The test's Redis keeps no append-only file: the start says what a crash of it may cost.
  EXPECT_NE(server.Log().find("(ERROR) CheckPersistence|Redis may lose acknowledged writes"),
            std::string::npos)
      << server.Log();
  EXPECT_NE(server.Log().find("appendonly:no"), std::string::npos) << server.Log();

  // A room query, a creation and a join, as clients through the gateway.
  proto::CProtoReqQueryRoomInfo query;
  query.set_m_room_id(1);
  gateway_.SendClientRequest(mid_, proto::ReqQueryRoomInfo, &query);
  ASSERT_TRUE(Await<proto::CProtoRspQueryRoomInfo>(mid_, proto::RspQueryRoomInfo, 1));
  EXPECT_EQ(Replies<proto::CProtoRspQueryRoomInfo>(mid_, proto::RspQueryRoomInfo)[0].m_errcode(),
            -15);

  const proto::CProtoReqCreateCsRoom create = Create();
  gateway_.SendClientRequest(mid_, proto::ReqCreateCsRoom, &create);
  ASSERT_TRUE(Await<proto::CProtoRspCreateCsRoom>(mid_, proto::RspCreateCsRoom, 1))
      << server.Log();
  const proto::CProtoRspCreateCsRoom created =
      Replies<proto::CProtoRspCreateCsRoom>(mid_, proto::RspCreateCsRoom)[0];
  ASSERT_EQ(created.m_errorcode(), 0) << server.Log();
  EXPECT_GE(created.room_id(), 100000);
  EXPECT_TRUE(gateway_.WaitFor([&] { return Bridged(mid_); }));

  proto::CProtoReqJoinRoom join;
  join.set_desk_id(created.room_id());
  standin::FillClientVersion(join.mutable_m_clientversion());
  gateway_.SendClientRequest(mid_ + 1, proto::ReqJoinRoom, &join);
  EXPECT_TRUE(gateway_.WaitFor([&] { return Bridged(mid_ + 1); })) << server.Log();

  // A graceful stop: no more rooms, the rooms in use keep the server running.
  server.Signal(SIGUSR1);
  EXPECT_TRUE(gateway_.WaitFor([&] { return Status() == "10"; })) << server.Log();
  gateway_.SendClientRequest(mid_ + 2, proto::ReqCreateCsRoom, &create);
  ASSERT_TRUE(Await<proto::CProtoRspCreateCsRoom>(mid_ + 2, proto::RspCreateCsRoom, 1));
  EXPECT_EQ(Replies<proto::CProtoRspCreateCsRoom>(mid_ + 2, proto::RspCreateCsRoom)[0]
                .m_errorcode(),
            -13);

  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(seconds(20)), 0) << server.Log();
  EXPECT_FALSE(std::filesystem::exists(server.dir().path() / "game.pid"));
  EXPECT_NE(server.Log().find("Signal 15 handled, grove_run is now exit.."), std::string::npos);
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

TEST_F(ServerE2eTest, AServerThatCannotStartExitsWithAnErrorAndNoPidFile) {
  struct Case {
    const char* what;
    const char* log;
  };
  for (const Case& c : {Case{"no cfg.xml", "ConfigMgr Load FAILED"},
                        Case{"no database", "DB Connect FAILED"}}) {
    ServerProcess server(endpoints(), sid_);
    if (std::string(c.what) == "no cfg.xml") {
      std::filesystem::remove(server.dir().path() / "cfg.xml");
    } else {
      // Nothing listens on port 1.
      EditCfg(server, "port=\"" + std::to_string(endpoints().mysql_port) + "\"", "port=\"1\"");
    }
    ASSERT_TRUE(server.Start());
    EXPECT_NE(server.WaitExit(seconds(30)), 0) << c.what;
    EXPECT_NE(server.Log().find(c.log), std::string::npos) << c.what << "\n" << server.Log();
    EXPECT_EQ(server.PidFile(), "") << c.what;
  }
}

TEST_F(ServerE2eTest, RefusedCreationsTakeNeitherRoomNorFee) {
  Sql(site_.Sql("INSERT INTO `user` (`Id`, `Nike`, `NumsCard2`) VALUES (" +
                std::to_string(mid_ + 2) + ", 'e2e2', 2);"));
  ServerProcess server(endpoints(), sid_);
  EditCfg(server, "league_cost=\"0\"", "league_cost=\"5\"");
  Serve(server);
  if (HasFatalFailure()) return;
  auto cards = [&](int mid) {
    return QueryScalar("SELECT `NumsCard2` FROM `user` WHERE `Id` = " + std::to_string(mid) + ";");
  };
  constexpr int kUnanswered = -100000;
  // The creation's answer code; kUnanswered when none came.
  auto create = [&](int mid, int players, int league) {
    proto::CProtoReqCreateCsRoom request = Create();
    request.mutable_m_playtype()->mutable_m_comm()->set_m_playercount(players);
    proto::CProtoDeZhouOption* dezhou = request.mutable_m_playtype()->mutable_m_dezhou();
    dezhou->set_m_room_name("e2e");
    dezhou->set_m_small_blind("1");
    dezhou->set_m_game_time(30);
    dezhou->set_m_min_multiple(1);
    dezhou->set_m_max_multiple(2);
    dezhou->set_m_league_id(league);
    const size_t before = Replies<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom).size();
    gateway_.SendClientRequest(mid, proto::ReqCreateCsRoom, &request);
    if (!Await<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom, before + 1)) {
      return kUnanswered;
    }
    return Replies<proto::CProtoRspCreateCsRoom>(mid, proto::RspCreateCsRoom).back().m_errorcode();
  };

  // The room kind refuses ten seats before anything is charged.
  EXPECT_EQ(create(mid_, 10, 1), -82);
  EXPECT_EQ(cards(mid_), "10");
  // Two cards do not pay a league fee of five.
  EXPECT_EQ(create(mid_ + 2, 6, 1), -85);
  EXPECT_EQ(cards(mid_ + 2), "2");
  // Ten do: the fee is taken once and the room opens.
  EXPECT_EQ(create(mid_, 6, 1), 0) << server.Log();
  EXPECT_TRUE(gateway_.WaitFor([&] { return cards(mid_) == "5"; })) << cards(mid_);

  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(seconds(20)), 0) << server.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

TEST_F(ServerE2eTest, APlayerInARoomIsRefusedAnotherAndAClosedConnectionReleasesOnlyAPlayerInNoRoom) {
  ServerProcess server(endpoints(), sid_);
  Serve(server);
  if (HasFatalFailure()) return;
  // mid_ creates a room and sits in it; mid_ + 1 creates one for somebody else and is in none.
  proto::CProtoReqCreateCsRoom own = Create();
  gateway_.SendClientRequest(mid_, proto::ReqCreateCsRoom, &own);
  proto::CProtoReqCreateCsRoom for_other = Create();
  for_other.mutable_m_playtype()->mutable_m_comm()->set_create_for_other(true);
  for_other.mutable_m_playtype()->mutable_m_comm()->set_m_paytype(
      proto::CProtoCommonOption::emPayType_Creater);
  gateway_.SendClientRequest(mid_ + 1, proto::ReqCreateCsRoom, &for_other);
  ASSERT_TRUE(Await<proto::CProtoRspCreateCsRoom>(mid_, proto::RspCreateCsRoom, 1));
  ASSERT_TRUE(Await<proto::CProtoRspCreateCsRoom>(mid_ + 1, proto::RspCreateCsRoom, 1));
  ASSERT_TRUE(gateway_.WaitFor([&] { return Bridged(mid_); }));

  // A player in a room is refused another one.
  proto::CProtoReqJoinRoom join;
  join.set_desk_id(Replies<proto::CProtoRspCreateCsRoom>(mid_ + 1, proto::RspCreateCsRoom)[0]
                       .room_id());
  standin::FillClientVersion(join.mutable_m_clientversion());
  gateway_.SendClientRequest(mid_, proto::ReqJoinRoom, &join);
  ASSERT_TRUE(Await<proto::CProtoRspJoinRoom>(mid_, proto::RspJoinRoom, 1));
  EXPECT_EQ(Replies<proto::CProtoRspJoinRoom>(mid_, proto::RspJoinRoom)[0].m_errorcode(), -10);

  auto released = [&](int mid) {
    for (const standin::Delivery& d : gateway_.Received()) {
      proto::CProtoNotifyBridgeGameServer ids;
      if (d.cmd == proto::NotifyLeaveGameServer && d.As(&ids) && ids.mid_list_size() == 1 &&
          ids.mid_list(0) == mid) {
        return true;
      }
    }
    return false;
  };
  gateway_.SendAs(common::emEpType_GateWay, mid_ + 1, proto::NotifyClientClosed, nullptr);
  gateway_.SendAs(common::emEpType_GateWay, mid_, proto::NotifyClientClosed, nullptr);
  EXPECT_TRUE(gateway_.WaitFor([&] { return released(mid_ + 1); })) << server.Log();
  // A later answer to mid_ shows the closes were handled: he stays bound, his room keeps him.
  proto::CProtoReqQueryRoomInfo query;
  query.set_m_room_id(1);
  gateway_.SendClientRequest(mid_, proto::ReqQueryRoomInfo, &query);
  ASSERT_TRUE(Await<proto::CProtoRspQueryRoomInfo>(mid_, proto::RspQueryRoomInfo, 1));
  EXPECT_FALSE(released(mid_));

  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(seconds(20)), 0) << server.Log();
  EXPECT_TRUE(gateway_.SqlErrors().empty()) << gateway_.SqlErrors().front();
}

// Records the server still builds when it stops (their reads held up by a table the test keeps
// locked for a while) reach the logger before the process exits: for a stop by signal, whose
// records are asked for during its 2 s, and for a stop the server decides itself (a gateway
// refusing its registration), whose status record comes after them.
TEST_F(ServerE2eTest, AStopSendsTheRecordsStillBeingBuiltBeforeTheProcessEnds) {
  Sql(site_.Sql(std::string("CREATE TABLE IF NOT EXISTS `") + kRecordReadTable +
                "` (`n` INT NOT NULL);"));
  constexpr int kRecords = 6;
  struct Case {
    const char* what;
    bool by_signal;
  };
  for (const Case& c : {Case{"SIGTERM", true}, Case{"a refused registration", false}}) {
    SCOPED_TRACE(c.what);
    gateway_.set_registration_error(0);
    const size_t statements_before = gateway_.Statements().size();
    ServerProcess server(endpoints(), sid_);
    SiteTest::Serve(server);
    if (HasFatalFailure()) return;
    const proto::CProtoReqCreateCsRoom create = Create();
    const size_t created =
        Replies<proto::CProtoRspCreateCsRoom>(mid_, proto::RspCreateCsRoom).size();
    gateway_.SendClientRequest(mid_, proto::ReqCreateCsRoom, &create);
    ASSERT_TRUE(Await<proto::CProtoRspCreateCsRoom>(mid_, proto::RspCreateCsRoom, created + 1));

    auto locker = std::make_unique<Database>();
    ASSERT_TRUE(locker->Connect(testsupport::GameDbConfig(endpoints())));
    ASSERT_EQ(0, locker->PExecute("LOCK TABLES `%s` WRITE", kRecordReadTable));
    auto ask_records = [&] {
      for (int n = 0; n < kRecords; ++n) {
        gateway_.SendClientRequest(mid_, kRecordAfterReadCmd, nullptr);
      }
    };
    if (c.by_signal) {
      server.Signal(SIGTERM);
      ask_records();
      // The stop begins 2 s after the signal.
      std::this_thread::sleep_for(milliseconds(2000));
    } else {
      ask_records();
      // The server connects again a second later and is refused: it stops by itself then.
      const size_t registrations = gateway_.Registrations().size();
      gateway_.set_registration_error(proto::ERROR_SERVER_ERROR);
      gateway_.DropLinks();
      ASSERT_TRUE(gateway_.WaitFor([&] { return gateway_.Registrations().size() > registrations; },
                                   seconds(10)));
    }
    // The reads wait half a second past the moment the loop would have stopped, far from the
    // stop's bound (its last words are due three quarters into it, 2.25 s).
    std::this_thread::sleep_for(milliseconds(500));
    locker.reset();
    EXPECT_EQ(server.WaitExit(seconds(20)), 0) << server.Log();

    std::vector<std::string> records;
    bool stopped = false;  // the status record of a stop the server decided has come
    const std::vector<std::string> statements = gateway_.Statements();
    for (size_t i = statements_before; i < statements.size(); ++i) {
      if (statements[i].rfind(kRecordText, 0) == 0) {
        records.push_back(statements[i]);
        EXPECT_FALSE(stopped) << "a record after the status record: " << statements[i];
      }
      stopped = stopped || statements[i].find("SET `status` = 15") != std::string::npos;
    }
    std::vector<std::string> expected;
    for (int n = 1; n <= kRecords; ++n) expected.push_back(kRecordText + std::to_string(n));
    EXPECT_EQ(expected, records) << server.Log();
    EXPECT_EQ(stopped, !c.by_signal);
  }
  gateway_.set_registration_error(0);
  ExecSql(std::string("DROP TABLE IF EXISTS `") + kRecordReadTable + "`;");
}

// A stop by signal or a crash leaves the stacks of the server's tables parked in Redis and its
// rooms listed in the hall: the next start gives each stack back to its player and unlists
// the rooms before the server registers, and leaves the records of other servers alone.
TEST_F(ServerE2eTest, AStartSettlesWhatTheLastRunLeftAtItsTables) {
  // Apart from the clubs of the hold'em sessions (60000 on).
  const std::string club = std::to_string(64000 + testsupport::ProcessSlot());
  const std::string mid = std::to_string(mid_);
  Sql(site_.Sql("DELETE FROM `club_members` WHERE `club_id` = " + club + "; INSERT INTO "
                "`club_members` (`club_id`, `mid`, `club_fund`) VALUES (" + club + ", " + mid +
                ", 100.0);"));
  redis::Client& redis = site_.redis();
  const std::string ours =
      "PLAYINY_FUND:" + std::to_string(sid_) + ":" + club + ":" + mid + ":0";
  const std::string theirs =
      "PLAYINY_FUND:" + std::to_string(sid_ + 1) + ":" + club + ":" + mid + ":0";
  for (const std::string& key : {ours, theirs}) {
    redis.Call({"HSET", key, "player", mid, "clubid", club, "fund", "25.5", "gold_type", "0"});
  }
  // The hall's records of a room of that run.
  const std::string listed = "CLUB_ROOMS" + std::to_string(sid_) + "|" + club + "|0|123456|" + mid;
  redis.Call({"SET", listed, "x"});
  Sql(site_.Sql("INSERT INTO `club_news` (`club_id`, `server_id`, `room_id`, `room_end`) VALUES (" +
                club + ", " + std::to_string(sid_) + ", 123456, 0);"));

  ServerProcess server(endpoints(), sid_);
  Serve(server);
  if (HasFatalFailure()) return;
  EXPECT_EQ("125.5", QueryScalar("SELECT `club_fund` FROM `club_members` WHERE `club_id` = " +
                                 club + " AND `mid` = " + mid + ";"));
  EXPECT_EQ(0, redis.Call({"EXISTS", ours}).AsInteger());
  EXPECT_EQ(1, redis.Call({"EXISTS", theirs}).AsInteger());
  EXPECT_EQ(0, redis.Call({"EXISTS", listed}).AsInteger());
  EXPECT_EQ("0", site_.Scalar("SELECT COUNT(*) FROM `club_news` WHERE `club_id` = " + club));

  redis.Call({"DEL", theirs});
  ExecSql("DELETE FROM `club_members` WHERE `club_id` = " + club + ";");
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(seconds(20)), 0) << server.Log();
}

}  // namespace
}  // namespace e2e
