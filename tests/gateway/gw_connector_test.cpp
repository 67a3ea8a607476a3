// GwConnector against stand-in gateways on loopback, a Redis server of the test's own (the
// gateway set is one shared key, so each test lists its gateways where no other test looks)
// and, for the log records, the shared MariaDB.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "Common/GwConnector.h"
#include "Common/Tracer.h"
#include "Common/envelope.h"
#include "support/private_redis_server.h"
#include "support/log_capture.h"
#include "support/service_test.h"
#include "tools/gateway_directory.h"
#include "tools/mariadb_runner.h"
#include "tools/stand_in_gateway.h"

namespace {

using standin::Delivery;
using standin::StandInGateway;
using testsupport::LogCapture;

// Drives a GwConnector over loopback sockets: it reads the gateway list from Redis, links to the
// gateways, registers there, and from then on sends packets out and hands arriving ones to a
// callback. GwConnectorTest covers the list, the links and the subscription; GwConnectorSendTest
// starts with two linked gateways and covers the traffic. Work on ios_ moves only while a test
// runs the loop, so the waits go through RunUntil, which alternates between the loop and a
// condition. Gateways have to be listed before StartConnector, or announced afterwards, for the
// connector to find them.
constexpr char kPassword[] = "gwconnector-pw";
constexpr int kServerId = 7;
constexpr int kPlayTypeHoldem = 23;
constexpr int kStartTime = 300;

std::vector<int> Ports(const std::vector<IpItem>& items) {
  std::vector<int> ports;
  for (const IpItem& item : items) ports.push_back(item.port);
  return ports;
}

class GwConnectorTest : public testsupport::MySqlTest {
 protected:
  GwConnectorTest() : redis_(kPassword) {}

  void SetUp() override {
    MySqlTest::SetUp();
    // A skip or a failed assertion in the base SetUp only returns from that function, so it has to
    // be looked for here before going on.
    if (IsSkipped() || HasFailure()) return;
    std::string error;
    ASSERT_TRUE(redis_.Start(&error)) << error;
    ASSERT_TRUE(directory_.Connect("127.0.0.1", redis_.port(), kPassword, &error)) << error;
  }

  void TearDown() override {
    connector_.reset();  // stops the subscription before Redis goes
    CRedisWrapper::Destroy();
    Tracer::Destroy();
  }

  // A running stand-in, listed in Redis unless `listed` is false.
  StandInGateway& NewGateway(bool listed = true) {
    // gateways_ is a list, so the reference returned here, and the pointers the send tests keep,
    // stay valid when further gateways are added.
    gateways_.emplace_back();
    StandInGateway& gateway = gateways_.back();
    std::string error;
    EXPECT_TRUE(gateway.Start(0, &error)) << error;
    if (listed) {
      EXPECT_TRUE(directory_.Add(gateway.Entry(), &error)) << error;
    }
    return gateway;
  }

  void StartConnector() {
    connector_ = std::make_unique<GwConnector>();
    proto::CProtoReqServerRegist regist;
    // Zero, but set all the same: a field that was set is written to the wire, which accounts for
    // the 08 00 10 00 in the expected bytes of the registration.
    regist.set_begin_room_id(0);
    regist.set_end_room_id(0);
    regist.set_game_type(kPlayTypeHoldem);
    regist.set_start_time(kStartTime);
    connector_->SetProtoRegist(regist);
    redis_cfg cfg;
    cfg.host_ = "127.0.0.1";
    cfg.port_ = redis_.port();
    cfg.password_ = kPassword;
    cfg.reconnect_interval_ms_ = 100;
    connector_->Init(
        ios_,
        [this](vantor2::TcpHandler*, vantor2::NativeStreamPtr packet) {
          delivered_.push_back(packet);
        },
        kServerId, common::emEpType_GameServer, cfg);
  }

  // Runs the event loop until `done` or `limit`.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // run_for leaves the io_service stopped when it runs out of work, and a stopped one would
      // return at once without running anything, so it is restarted before each turn.
      ios_.restart();
      // Zero means that no handler ran, perhaps because there was no work to wait for; the short
      // sleep keeps the loop from spinning until the deadline.
      if (ios_.run_for(std::chrono::milliseconds(10)) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return true;
  }
  // The condition is never met, so the whole span is spent in the loop. Tests use it before
  // checking that something did not happen, to give it the time to show up.
  void RunFor(std::chrono::milliseconds span) {
    RunUntil([] { return false; }, span);
  }

  // Counts all registrations the gateway has recorded, so a caller waiting for a reconnect asks
  // for 2, not for one more.
  bool Registered(const StandInGateway& gateway, size_t count = 1) {
    return RunUntil([&] { return gateway.Registrations().size() >= count; });
  }

  // The link made for `gateway`, or null.
  const GwConnector::Item_t* LinkOf(const StandInGateway& gateway) const {
    for (const GwConnector::Item_t& item : connector_->links()) {
      if (item.port == gateway.port()) return &item;
    }
    return nullptr;
  }
  // Looks at the connector's end of the link, while Registered looks at the gateway's. The
  // TcpHandler pointer is tested for null before its status is read.
  bool LinkUp(const StandInGateway& gateway) const {
    const GwConnector::Item_t* item = LinkOf(gateway);
    return item != nullptr && item->handler_->GetTcpHandler() != nullptr &&
           item->handler_->GetTcpHandler()->status() == vantor2::CONNECTED;
  }

  // The packets the connector delivered with command `cmd`.
  std::vector<vantor2::NativeStreamPtr> DeliveredWith(int cmd) const {
    std::vector<vantor2::NativeStreamPtr> found;
    for (const vantor2::NativeStreamPtr& packet : delivered_) {
      if (vantor2::Stream(packet).GetCmd() == cmd) found.push_back(packet);
    }
    return found;
  }

  LogCapture log_;
  testsupport::PrivateRedisServer redis_;
  standin::GatewayDirectory directory_;
  std::list<StandInGateway> gateways_;
  boost::asio::io_service ios_;
  std::unique_ptr<GwConnector> connector_;
  std::vector<vantor2::NativeStreamPtr> delivered_;
};

// The gateway answers with an error from the start, and the link is expected to stay up
// regardless. The single OnClose record at the end shows that only DropLinks closed it.
TEST_F(GwConnectorTest, RegistersOnEveryConnectionWithTheSameBytes) {
  StandInGateway& gateway = NewGateway();
  gateway.set_registration_error(proto::ERROR_TOKEN_EXPIRED);
  StartConnector();
  ASSERT_TRUE(Registered(gateway));

  // "QS", body length 29, command 2001; head src {2, 7} dst {100, [0]}; the registration.
  const std::string expected(
      "QS\x1d\x00\xd1\x07"
      "\x0c\x00\x00\x00"
      "\x0a\x04\x08\x02\x10\x07\x12\x04\x08\x64\x18\x00"
      "\x09\x00\x00\x00"
      "\x08\x00\x10\x00\x18\x17\x20\xac\x02",
      35);
  // The body of 29 is 4 + 12 for the head with its length and 4 + 9 for the message with its own;
  // 6 bytes of packet header make 35. 2001 is 0x07d1, low byte first, and the start time 300 is
  // the varint ac 02, 44 + 2 x 128. The string needs its length given, as the text holds zero
  // bytes and would otherwise end after the third character.
  EXPECT_EQ(gateway.Registrations()[0].wire, expected);

  // The gateway's answer reaches the message callback, error value and all.
  ASSERT_TRUE(RunUntil([&] { return !DeliveredWith(proto::RspServerRegist).empty(); }));
  vantor2::Stream answer(DeliveredWith(proto::RspServerRegist)[0]);
  common::head head;
  proto::CProtoRspServerRegist rsp;
  ASSERT_TRUE(envelope::ReadHead(&answer, &head));
  ASSERT_TRUE(envelope::ReadMessage(&answer, &rsp));
  EXPECT_EQ(rsp.err(), proto::ERROR_TOKEN_EXPIRED);

  gateway.DropLinks();
  ASSERT_TRUE(Registered(gateway, 2)) << "no registration after the link came back";
  EXPECT_EQ(gateway.Registrations()[1].wire, expected);
  EXPECT_EQ(log_.Count(google::GLOG_ERROR, "OnClose|127.0.0.1:" + std::to_string(gateway.port())),
            1)
      << log_.Dump();
}

TEST_F(GwConnectorTest, OneLinkPerHostAndPort) {
  StandInGateway& first = NewGateway();
  StandInGateway& second = NewGateway();
  // The same gateway a second time, written differently so the set keeps both members.
  ASSERT_TRUE(directory_.Add("{\"listen_server_port\":" + std::to_string(first.port()) +
                             ",\"listen_server_ip\":\"127.0.0.1\",\"zone\":1}"));
  StartConnector();
  ASSERT_TRUE(Registered(first));
  ASSERT_TRUE(Registered(second));

  // Three entries in the list but two links, since two of the entries name the same host and port.
  EXPECT_EQ(connector_->gateways().size(), 3u);
  EXPECT_EQ(connector_->links().size(), 2u);
  RunFor(std::chrono::milliseconds(200));
  EXPECT_EQ(first.Connections(), 1);
  EXPECT_EQ(first.Registrations().size(), 1u);

  // A configuration reload links the current list again without reading Redis: a gateway
  // listed since is not seen, and nothing already linked is linked twice.
  StandInGateway& unannounced = NewGateway();
  connector_->ConnectAll();
  RunFor(std::chrono::milliseconds(200));
  EXPECT_EQ(connector_->links().size(), 2u);
  EXPECT_EQ(connector_->gateways().size(), 3u);
  EXPECT_EQ(unannounced.Connections(), 0);
}

// Each bad entry is rejected by itself with one log record, and the good gateway listed beside
// them is still linked. A missing field or port 0 counts as a parse failure just like text that is
// not JSON.
TEST_F(GwConnectorTest, BadEntriesAreSkippedOneByOne) {
  const std::vector<std::string> bad = {
      "not json",
      "{\"listen_server_ip\":\"127.0.0.1\"}",
      "{\"listen_server_port\":9}",
      "{\"listen_server_ip\":\"127.0.0.1\",\"listen_server_port\":0}",
      "[1,2]",
  };
  for (const std::string& entry : bad) ASSERT_TRUE(directory_.Add(entry));
  StandInGateway& gateway = NewGateway();
  StartConnector();

  EXPECT_EQ(Ports(connector_->gateways()), std::vector<int>{gateway.port()});
  EXPECT_TRUE(Registered(gateway));
  EXPECT_EQ(log_.Count(google::GLOG_ERROR, "ReadGatewayCfg|parse failed"),
            static_cast<int>(bad.size()))
      << log_.Dump();
}

TEST_F(GwConnectorTest, NewGatewayAnnouncementLinksOnlyTheNewcomer) {
  StandInGateway& early = NewGateway();
  StartConnector();
  ASSERT_TRUE(Registered(early));
  StandInGateway& late = NewGateway();

  ASSERT_TRUE(directory_.Announce("hello"));
  // Wait until the message has arrived. Without this the link count below could stay at 1 merely
  // because nothing had been received yet.
  ASSERT_TRUE(RunUntil([&] { return log_.Contains("operator()|MESSAGE gateway: hello"); }))
      << log_.Dump();
  RunFor(std::chrono::milliseconds(200));
  EXPECT_EQ(connector_->links().size(), 1u) << "another text on the channel made a link";

  ASSERT_TRUE(directory_.Announce(kNewGatewayAnnouncement));
  ASSERT_TRUE(Registered(late));
  EXPECT_EQ(connector_->links().size(), 2u);
  EXPECT_EQ(early.Registrations().size(), 1u);
}

TEST_F(GwConnectorTest, StopEndsTheSubscription) {
  StandInGateway& early = NewGateway();
  StartConnector();
  ASSERT_TRUE(Registered(early));
  connector_->Stop();

  StandInGateway& late = NewGateway();
  ASSERT_TRUE(directory_.Announce(kNewGatewayAnnouncement));
  RunFor(std::chrono::milliseconds(300));
  // Looks at the log and not just at the links: the message itself must not have been received.
  EXPECT_FALSE(log_.Contains("MESSAGE gateway")) << log_.Dump();
  EXPECT_EQ(late.Connections(), 0);
  EXPECT_TRUE(LinkUp(early)) << "stopping the subscription leaves the links alone";
}

TEST_F(GwConnectorTest, SubscriptionSurvivesARedisRestart) {
  StandInGateway& early = NewGateway();
  StartConnector();
  ASSERT_TRUE(Registered(early));

  redis_.Stop();
  ASSERT_TRUE(RunUntil([&] { return log_.Contains("operator()|subscriber_ disconnected from"); }));
  std::string error;
  // The connector was given the port once, in StartConnector, so its subscriber can only come back
  // if the restarted server listens on the same one.
  ASSERT_TRUE(redis_.Start(&error)) << error;  // an empty server: the list is gone

  // Not listed here: the restart cut the connection of directory_ too, so the listing is done in
  // the loop below, where a failed try is repeated.
  StandInGateway& late = NewGateway(false);
  // Announce until the subscriber is back: a message published before it resubscribed is lost.
  ASSERT_TRUE(RunUntil([&] {
    // Adding the same entry on each turn is harmless, as a Redis set keeps one copy. The condition
    // is evaluated between runs of the loop, so it may run the loop itself.
    directory_.Add(late.Entry());
    directory_.Announce(kNewGatewayAnnouncement);
    RunFor(std::chrono::milliseconds(100));
    return late.Registrations().size() == 1;
  }));
  EXPECT_EQ(Ports(connector_->gateways()), std::vector<int>{late.port()});
  EXPECT_NE(LinkOf(early), nullptr) << "a gateway gone from the list keeps its link";
}

TEST_F(GwConnectorTest, AFailedReadKeepsThePreviousList) {
  StandInGateway& gateway = NewGateway();
  StartConnector();
  ASSERT_TRUE(Registered(gateway));

  // A key of the wrong type: SMEMBERS answers an error.
  ASSERT_TRUE(directory_.Remove(gateway.Entry()));
  redis::Client client;
  redis::ConnectOptions options;
  options.password = kPassword;
  std::string error;
  ASSERT_TRUE(client.Connect("127.0.0.1", redis_.port(), options, &error)) << error;
  // A string under the key of the set makes the next read fail. That must not be taken for an
  // empty list: the port has to be there still, although its entry was removed above.
  ASSERT_FALSE(client.Call({"SET", kGatewaySetKey, "oops"}).IsError());
  ASSERT_TRUE(directory_.Announce(kNewGatewayAnnouncement));

  ASSERT_TRUE(RunUntil([&] { return log_.Contains("gateway list not read"); })) << log_.Dump();
  EXPECT_EQ(Ports(connector_->gateways()), std::vector<int>{gateway.port()});
  client.Call({"DEL", kGatewaySetKey});
}

// Begins each test with two gateways that are listed, linked and registered, so the tests can
// start with the traffic itself.
class GwConnectorSendTest : public GwConnectorTest {
 protected:
  void SetUp() override {
    GwConnectorTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    first_ = &NewGateway();
    second_ = &NewGateway();
    StartConnector();
    ASSERT_TRUE(Registered(*first_));
    ASSERT_TRUE(Registered(*second_));
    // The registrations were seen at the gateways' end; sending depends on the state at the
    // connector's end, so that is waited for as well.
    ASSERT_TRUE(RunUntil([&] { return LinkUp(*first_) && LinkUp(*second_); }));
  }

  // The stand-in whose link was made first, and the other.
  StandInGateway& Earlier() {
    return connector_->links()[0].port == first_->port() ? *first_ : *second_;
  }
  StandInGateway& Later() { return &Earlier() == first_ ? *second_ : *first_; }

  StandInGateway* first_ = nullptr;
  StandInGateway* second_ = nullptr;
};

TEST_F(GwConnectorSendTest, SendToClientPutsTheSamePacketOnEveryLink) {
  proto::CProtoNotifyNotice notice;
  notice.set_type(proto::CProtoNotifyNotice::emType_Tips);
  notice.set_msg("table opens");
  ASSERT_EQ(connector_->SendToClient(1001, proto::NotifyNotice, &notice), 0);
  ASSERT_TRUE(RunUntil(
      [&] { return first_->ForPlayer(1001).size() == 1 && second_->ForPlayer(1001).size() == 1; }));

  const Delivery got = first_->ForPlayer(1001)[0];
  EXPECT_EQ(got.wire, second_->ForPlayer(1001)[0].wire);
  EXPECT_EQ(got.cmd, proto::NotifyNotice);
  EXPECT_EQ(got.head.ShortDebugString(), "src { type: 2 id: 7 } dst { type: 1 id: 1001 }");
  proto::CProtoNotifyNotice parsed;
  ASSERT_TRUE(got.As(&parsed));
  EXPECT_EQ(parsed.msg(), "table opens");
  EXPECT_TRUE(first_->ForPlayer(1002).empty());
}

TEST_F(GwConnectorSendTest, NullMessageAndBroadcastHeads) {
  ASSERT_EQ(connector_->SendToClient(1001, proto::NotifyNotice, nullptr), 0);
  ASSERT_EQ(connector_->BroadMsg(proto::RspLimitFree, nullptr), 0);
  // Player 555 was sent nothing of his own, so his one packet is the broadcast. Player 1001 has 2:
  // his own first, then the broadcast.
  ASSERT_TRUE(RunUntil([&] { return first_->ForPlayer(555).size() == 1; }));
  ASSERT_TRUE(RunUntil([&] { return first_->ForPlayer(1001).size() == 2; }));

  const Delivery to_one = first_->ForPlayer(1001)[0];
  EXPECT_EQ(to_one.wire.substr(to_one.wire.size() - 4), std::string(4, '\0'))
      << "message length 0 ends the body";
  const Delivery to_all = first_->ForPlayer(555)[0];
  EXPECT_EQ(to_all.cmd, proto::RspLimitFree);
  EXPECT_EQ(to_all.head.ShortDebugString(),
            "src { type: 2 id: 7 } dst { type: 1 is_broad: true id: 0 }");
}

TEST_F(GwConnectorSendTest, OneGatewayFallsThroughToTheNextAndDropsWhenNoneTakesIt) {
  proto::CProtoReqWriteLog record;
  record.set_sql("SELECT 1");
  StandInGateway& earlier = Earlier();
  StandInGateway& later = Later();

  ASSERT_EQ(connector_->BroadToServerByType(common::emEpType_Logger, proto::ReqWriteLog, &record),
            0);
  ASSERT_TRUE(RunUntil([&] { return earlier.Statements().size() == 1; }));
  // A packet for a type of server leaves the source at 0/0, unlike the client packets, which carry
  // the server's type 2 and id 7.
  EXPECT_EQ(earlier.Received().back().head.ShortDebugString(),
            "src { type: 0 id: 0 } dst { type: 4 is_broad: true }");

  earlier.StopListening();
  // The next send chooses a gateway by the state of its link, so the connector must have noticed
  // the loss first.
  ASSERT_TRUE(RunUntil([&] { return !LinkUp(earlier); }));
  ASSERT_EQ(connector_->BroadToServerByType(common::emEpType_Logger, proto::ReqWriteLog, &record),
            0);
  ASSERT_TRUE(RunUntil([&] { return later.Statements().size() == 1; }));
  EXPECT_EQ(earlier.Statements().size(), 1u);

  later.StopListening();
  ASSERT_TRUE(RunUntil([&] { return !LinkUp(later); }));
  // With both links down the packet is dropped and -1 tells the caller. Once the gateway is back,
  // its count goes from 1 to 2 with the new record alone.
  EXPECT_EQ(connector_->BroadToServerByType(common::emEpType_Logger, proto::ReqWriteLog, &record),
            -1);
  EXPECT_EQ(log_.Count(google::GLOG_ERROR, "SendToOneGateway|no gateway took the packet"), 1);

  // A gateway back up is used again once its link has reconnected.
  std::string error;
  ASSERT_TRUE(earlier.Restore(&error)) << error;
  ASSERT_TRUE(Registered(earlier, 2));
  ASSERT_TRUE(RunUntil([&] { return LinkUp(earlier); }));
  ASSERT_EQ(connector_->BroadToServerByType(common::emEpType_Logger, proto::ReqWriteLog, &record),
            0);
  EXPECT_TRUE(RunUntil([&] { return earlier.Statements().size() == 2; }));
}

TEST_F(GwConnectorSendTest, ASinkTakesEveryPacketInsteadOfTheLinks) {
  std::vector<Delivery> taken;
  bool accept = true;
  // The sink runs within the send call, so the packets taken can be checked without running the
  // loop. Its result decides that of the send: false turns into -1, although the packet has been
  // handed over by then.
  connector_->SetSink([&](const vantor2::Stream& packet) {
    const vantor2::NativeStream& native = packet.GetNativeStream();
    Delivery got;
    EXPECT_TRUE(standin::ReadDelivery(std::string(native.buffer_, native.GetSize()), &got));
    taken.push_back(got);
    return accept;
  });
  const size_t before = first_->Received().size() + second_->Received().size();
  proto::CProtoReqWriteLog record;
  record.set_sql("SELECT 1");

  ASSERT_EQ(connector_->SendToClient(1001, proto::NotifyNotice, nullptr), 0);
  EXPECT_EQ(connector_->BroadToServerByType(common::emEpType_Logger, proto::ReqWriteLog, &record),
            0);
  accept = false;
  EXPECT_EQ(connector_->BroadToServerByType(common::emEpType_Logger, proto::ReqWriteLog, &record),
            -1);
  ASSERT_EQ(taken.size(), 3u) << "a packet for every gateway is taken once";
  EXPECT_TRUE(taken[0].IsForPlayer(1001));
  EXPECT_EQ(taken[1].cmd, proto::ReqWriteLog);

  // The links are back once the sink is cleared.
  connector_->SetSink(nullptr);
  ASSERT_EQ(connector_->SendToClient(1001, proto::NotifyNotice, nullptr), 0);
  EXPECT_TRUE(RunUntil([&] {
    // One client packet on two links makes 2, which is all that may be added to the earlier total.
    return first_->Received().size() + second_->Received().size() == before + 2;
  })) << "only the packet sent after the sink went reached the gateways";
}

TEST_F(GwConnectorSendTest, APacketTooLargeIsRefusedWhole) {
  proto::CProtoNotifyNotice notice;
  notice.set_type(proto::CProtoNotifyNotice::emType_Dialog);
  // The text alone is as long as the packet buffer, so with the head and the length fields it
  // cannot fit.
  notice.set_msg(std::string(vantor2::PACKET_BUFFER_SIZE, 'x'));
  const size_t before = first_->Received().size();

  EXPECT_EQ(connector_->SendToClient(1001, proto::NotifyNotice, &notice), -1);
  EXPECT_EQ(connector_->BroadToServerByType(3, proto::NotifyNotice, &notice), -1);
  // One record for each of the two calls, not for each link: the envelope fails as a whole, before
  // any gateway gets a part of it.
  EXPECT_EQ(log_.Count(google::GLOG_ERROR, "envelope too large"), 2) << log_.Dump();
  RunFor(std::chrono::milliseconds(200));
  EXPECT_EQ(first_->Received().size(), before);
}

TEST_F(GwConnectorSendTest, ClientRequestsReachTheMessageCallback) {
  proto::CProtoReqChatMsg chat;
  chat.set_m_type(1);
  chat.set_m_id(2);
  chat.set_m_msg("hi");
  ASSERT_EQ(Earlier().SendClientRequest(1001, proto::ReqChatMsg, &chat), 1);
  ASSERT_TRUE(RunUntil([&] { return !DeliveredWith(proto::ReqChatMsg).empty(); }));

  vantor2::Stream packet(DeliveredWith(proto::ReqChatMsg)[0]);
  common::head head;
  proto::CProtoReqChatMsg got;
  // Head and message are read from the same stream one after the other, so the order of these two
  // calls matters.
  ASSERT_TRUE(envelope::ReadHead(&packet, &head));
  ASSERT_TRUE(envelope::ReadMessage(&packet, &got));
  EXPECT_EQ(head.ShortDebugString(), "src { type: 1 id: 1001 } dst { type: 2 id: 7 }");
  EXPECT_EQ(got.m_msg(), "hi");
}

TEST_F(GwConnectorSendTest, LogRecordsReachTheLoggerAndAreExecuted) {
  // The database is shared, so the process id keeps the tables of parallel runs apart.
  const std::string table = "gwconn_log_" + std::to_string(getpid());
  ASSERT_EQ(ExecSql("DROP TABLE IF EXISTS " + table), "");
  ASSERT_EQ(ExecSql("CREATE TABLE " + table + " (id INT PRIMARY KEY, note VARCHAR(16))"), "");
  standin::MariaDbRunner mariadb;
  DBConfig_type db;
  db.host = endpoints().mysql_host;
  db.port = std::to_string(endpoints().mysql_port);
  db.user = endpoints().mysql_user;
  db.passwd = endpoints().mysql_password;
  db.db = endpoints().mysql_database;
  std::string error;
  ASSERT_TRUE(mariadb.Connect(db, &error)) << error;
  for (StandInGateway* gateway : {first_, second_}) {
    // The runner holds a reference to a local, so the statements have to be finished before the
    // test body ends; the wait for both of them below sees to that.
    gateway->set_sql_runner([&mariadb](const std::string& sql) { return mariadb.Run(sql); });
  }

  Tracer::getInstance()->WriteLog("INSERT INTO " + table + " VALUES (1, 'dealt')");
  // The same primary key 1 again, so this insert fails: the first row must keep its note, and the
  // failed statement still counts among the 2 received.
  Tracer::getInstance()->WriteLog("INSERT INTO " + table + " VALUES (1, 'twice')");
  ASSERT_TRUE(RunUntil([&] { return Earlier().Statements().size() == 2; }));

  EXPECT_EQ(QueryScalar("SELECT note FROM " + table + " WHERE id = 1"), "dealt");
  ASSERT_EQ(Earlier().SqlErrors().size(), 1u) << "the duplicate key must be reported";
  EXPECT_NE(Earlier().SqlErrors()[0].find("Duplicate entry"), std::string::npos)
      << Earlier().SqlErrors()[0];
  EXPECT_EQ(log_.Count(google::GLOG_ERROR, "StandInLogger|SQL FAILED"), 1);
  EXPECT_TRUE(Later().Statements().empty()) << "a record goes through one gateway only";
  ExecSql("DROP TABLE " + table);
}

}  // namespace
