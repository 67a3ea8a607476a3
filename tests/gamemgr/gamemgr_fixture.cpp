/*
 * Prepares the process once and a fresh game manager for each test, and turns the tests' calls
 * into packets. InitProcess loads the configuration and initialises the data layer and Redis;
 * SetUp then chooses the ids, starts capturing SQL records, hooks the gateway connector and
 * creates the manager last. Deliver serialises a message, and DeliverBytes adds the head and calls
 * OnMessage directly. What the manager sends comes back through the connector's sink, where Decode
 * reads it into sent_.
 */
#include "gamemgr_fixture.h"

#include <unistd.h>

#include "Common/GwConnector.h"
#include "Common/RedisWrapper.h"
#include "Common/envelope.h"
#include "db/DataLayer.h"
#include "src/ConfigMgr.h"
#include "src/RefusalLine.h"
#include "src/ServerGlobals.h"
#include "support/number_lease.h"
#include "support/temp_dir.h"

namespace gamemgrtest {

namespace {

standin::Delivery Decode(const vantor2::Stream& packet) {
  const vantor2::NativeStream& native = packet.GetNativeStream();
  standin::Delivery d;
  // EXPECT, since ASSERT needs a function returning void; an unreadable packet fails the test but
  // still takes its place in the list.
  EXPECT_TRUE(standin::ReadDelivery(std::string(native.buffer_, native.GetSize()), &d));
  return d;
}

void InitProcess(const testsupport::ServiceEndpoints& ep) {
  static bool done = false;
  if (done) return;
  done = true;
  testsupport::TempDir dir;
  dir.Write("cfg.xml",
            "<config><cfg path=\"global.xml\"/><APP SID=\"" +
                std::to_string(GameMgrTest::ServerId()) + "\"/><DB host=\"" + ep.mysql_host +
                "\" port=\"" + std::to_string(ep.mysql_port) + "\" user=\"" + ep.mysql_user +
                "\" passwd=\"" + ep.mysql_password + "\" game_db=\"" + ep.mysql_database +
                "\" play_log_db=\"vantor_play_log\" office_db=\"vantor_office\"/>"
                "<client_min_version update_ver=\"0\"/><cost league_cost=\"5\"/></config>");
  dir.Write("global.xml",
            "<config><vip_cfg><level level=\"0\" room_limit=\"2\" remark_limit=\"5\"/></vip_cfg>"
            "<chat_cost/><game_cost max_cost=\"300\"/>"
            "<play_types app_log_db=\"vantor_app_log\"><type type=\"23\" "
            "play_log_db=\"vantor_play_log\"/></play_types></config>");
  // Both files are found by relative name. Declared after dir, this is destroyed first, so the old
  // working directory is back before the temporary one goes.
  testsupport::ScopedWorkingDir cwd(dir.path());
  ASSERT_EQ(0, ConfigMgr::getInstance()->Load(false));
  ASSERT_EQ(0, DataLayer::getInstance()->Init(nullptr, *ConfigMgr::getInstance()->GetAppCfg()));
  g_server_id = GameMgrTest::ServerId();  // APP/SID above
  redis_cfg redis;
  redis.host_ = ep.redis_host;
  redis.port_ = ep.redis_port;
  redis.password_ = ep.redis_password;
  CRedisWrapper::getInstance()->Init(redis);
}

}  // namespace

int GameMgrTest::ServerId() { return 10000 + testsupport::ProcessSlot(); }

void GameMgrTest::SetUp() {
  ServiceTest::SetUp();
  if (IsSkipped() || HasFailure()) return;
  InitProcess(endpoints());
  // An ASSERT inside InitProcess leaves only that function, so its failure has to be checked again
  // here.
  ASSERT_FALSE(HasFailure());
  g_game_id = 23;
  // Ten ids for each process: pid 61234 gives 1234, so mid_ is 312340 and Id(9) is 312349.
  mid_ = 300000 + static_cast<int>(getpid() % 60000) * 10;

  // Every record runs in the logger service's default database, the application log's.
  logger_ = std::make_unique<roomtest::SqlCapture>();
  std::string error;
  ASSERT_TRUE(logger_->Connect(&error, "vantor_app_log")) << error;
  GwConnector::getInstance()->SetSink([this](const vantor2::Stream& packet) {
    sent_.push_back(Decode(packet));
    return true;
  });
  // Rows left by an earlier process that had the same ids would collide with Account's INSERT.
  Sql("DELETE FROM `user` WHERE `Id` BETWEEN " + std::to_string(Id(0)) + " AND " +
      std::to_string(Id(9)) + ";");
  gm_.reset(new GameMgr(ios_));
}

void GameMgrTest::TearDown() {
  // The manager goes first, while the sink and the logger can still take what it sends on its way
  // out.
  gm_.reset();
  if (logger_) {
    EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
  }
  logger_.reset();
  GwConnector::getInstance()->SetSink(nullptr);
  // Each test counts its own refused requests' lines, whatever earlier tests of the program spent.
  RefusalLine::ForgetAll();
}

void GameMgrTest::Sql(const std::string& sql) {
  // ExecSql returns the error text, empty on success. The ASSERT ends only this helper; the
  // calling test runs on, marked as failed.
  const std::string error = ExecSql(sql);
  ASSERT_TRUE(error.empty()) << error << " | " << sql;
}

void GameMgrTest::Account(int mid, int user_type) {
  Sql("INSERT INTO `user` (`Id`, `Nike`, `user_type`) VALUES (" + std::to_string(mid) +
      ", 'p" + std::to_string(mid) + "', " + std::to_string(user_type) + ");");
}

int GameMgrTest::Deliver(int src_type, int src_id, int cmd,
                         const google::protobuf::Message* message) {
  std::string bytes;
  // Partial, so that tests can send messages with required fields unset.
  if (message != nullptr) message->SerializePartialToString(&bytes);
  return DeliverBytes(src_type, src_id, cmd, bytes);
}

int GameMgrTest::DeliverBytes(int src_type, int src_id, int cmd, const std::string& bytes) {
  common::head head;
  head.mutable_src()->set_type(src_type);
  head.mutable_src()->set_id(src_id);
  head.mutable_dst()->set_type(common::emEpType_GameServer);
  std::string head_block;
  head.SerializeToString(&head_block);
  vantor2::Stream packet(static_cast<int16_t>(cmd));
  packet.WriteBinary(head_block);
  packet.WriteBinary(bytes);
  packet.End();
  return gm_->OnMessage(nullptr, packet.GetNativeStreamPtr());
}

}  // namespace gamemgrtest
