// The server program end to end: a child process on the real MariaDB and Redis, reached only
// through the stand-in gateway, which also runs its SQL records as the logger service does.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <filesystem>

#include "Common/game_client.pb.h"
#include "server_process.h"
#include "support/service_test.h"
#include "tools/gateway_directory.h"
#include "tools/mariadb_runner.h"
#include "tools/stand_in_gateway.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class ServerE2eTest : public testsupport::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    sid_ = 700 + static_cast<int>(getpid() % 200);
    mid_ = 900000 + static_cast<int>(getpid() % 9000) * 10;
    Sql("DELETE FROM `game_servers` WHERE `server_id` = " + std::to_string(sid_) + ";");
    Sql("INSERT INTO `game_servers` (`server_id`, `play_type`, `room_count`, `maxplayer`, "
        "`maxseat`, `begin_room_id`) VALUES (" + std::to_string(sid_) + ", 23, 2, 6, 6, 0);");
    Sql("DELETE FROM `user` WHERE `Id` BETWEEN " + std::to_string(mid_) + " AND " +
        std::to_string(mid_ + 9) + ";");
    for (int n = 0; n < 2; ++n) {
      Sql("INSERT INTO `user` (`Id`, `Nike`, `NumsCard2`) VALUES (" + std::to_string(mid_ + n) +
          ", 'e2e" + std::to_string(n) + "', 10);");
    }
    DBConfig_type db;
    db.host = endpoints().mysql_host;
    db.port = std::to_string(endpoints().mysql_port);
    db.user = endpoints().mysql_user;
    db.passwd = endpoints().mysql_password;
    db.db = "vantor_app_log";
    std::string error;
    ASSERT_TRUE(logger_db_.Connect(db, &error)) << error;
    gateway_.set_sql_runner([this](const std::string& sql) { return logger_db_.Run(sql); });
    ASSERT_TRUE(gateway_.Start(0, &error)) << error;
    ASSERT_TRUE(directory_.Connect(endpoints().redis_host, endpoints().redis_port,
                                   endpoints().redis_password, &error))
        << error;
    ASSERT_TRUE(directory_.Add(gateway_.Entry(), &error)) << error;
  }
  void TearDown() override {
    if (sid_ != 0) {
      ExecSql("DELETE FROM `game_servers` WHERE `server_id` = " + std::to_string(sid_) + ";");
    }
  }

  void Sql(const std::string& sql) {
    const std::string error = ExecSql(sql);
    ASSERT_TRUE(error.empty()) << error << " | " << sql;
  }
  std::string Status() {
    return QueryScalar("SELECT `status` FROM `game_servers` WHERE `server_id` = " +
                       std::to_string(sid_) + ";");
  }
  // The replies of `cmd` to `mid` so far, parsed leniently.
  template <typename Message>
  std::vector<Message> Replies(int mid, int cmd) {
    std::vector<Message> out;
    for (const standin::Delivery& d : gateway_.ForPlayer(mid)) {
      if (d.cmd != cmd) continue;
      out.emplace_back();
      out.back().ParsePartialFromString(d.message);
    }
    return out;
  }
  template <typename Message>
  bool Await(int mid, int cmd, size_t count) {
    return gateway_.WaitFor([&] { return Replies<Message>(mid, cmd).size() >= count; });
  }
  bool Bridged(int mid) {
    for (const standin::Delivery& d : gateway_.Received()) {
      if (d.cmd != proto::NotifyEnterGameServer) continue;
      proto::CProtoNotifyBridgeGameServer ids;
      if (d.As(&ids) && ids.mid_list_size() == 1 && ids.mid_list(0) == mid) return true;
    }
    return false;
  }
  static void Version(proto::CProtoClientVersion* ver) {
    ver->set_update_ver("");
    ver->set_app_ver("");
    ver->set_platform("");
  }
  static proto::CProtoReqCreateCsRoom Create() {
    proto::CProtoReqCreateCsRoom create;
    proto::CProtoCommonOption* comm = create.mutable_m_playtype()->mutable_m_comm();
    comm->set_create_for_other(false);
    comm->set_m_roundcount(1);
    comm->set_m_aa(false);
    comm->set_m_basescore("1");
    comm->set_m_playercount(6);
    comm->set_m_gameid(23);
    Version(create.mutable_m_clientversion());
    return create;
  }

  int sid_ = 0;
  int mid_ = 0;
  standin::MariaDbRunner logger_db_;
  standin::StandInGateway gateway_;
  standin::GatewayDirectory directory_;  // lists the stand-in while the test runs
};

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
  Version(join.mutable_m_clientversion());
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

  const auto signalled = std::chrono::steady_clock::now();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(seconds(20)), 0) << server.Log();
  EXPECT_GE(std::chrono::steady_clock::now() - signalled, milliseconds(1900));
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
      std::string cfg = server.dir().path() / "cfg.xml";
      std::ifstream in(cfg);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string port = "port=\"" + std::to_string(endpoints().mysql_port) + "\"";
      text.replace(text.find(port), port.size(), "port=\"1\"");  // nothing listens there
      server.dir().Write("cfg.xml", text);
    }
    ASSERT_TRUE(server.Start());
    EXPECT_NE(server.WaitExit(seconds(30)), 0) << c.what;
    EXPECT_NE(server.Log().find(c.log), std::string::npos) << c.what << "\n" << server.Log();
    EXPECT_EQ(server.PidFile(), "") << c.what;
  }
}

}  // namespace
}  // namespace e2e
