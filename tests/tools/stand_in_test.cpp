// The stand-in gateway as a game server meets it, through a bare socket, and its listing in
// the shared Redis.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <future>
#include <mutex>

#include "Common/GatewayList.h"
#include "Common/RedisClient.h"
#include "Common/envelope.h"
#include "Common/game_client.pb.h"
#include "support/service_test.h"
#include "tools/gateway_directory.h"
#include "tools/stand_in_gateway.h"

namespace {

using boost::asio::ip::tcp;
using standin::Delivery;
using standin::StandInGateway;

// A game server's side of one link, blocking.
class BareServer {
 public:
  // Connects while being constructed and throws if that fails, so the gateway must already be
  // started on `port`.
  explicit BareServer(int port) : socket_(ios_) {
    socket_.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                  static_cast<unsigned short>(port)));
  }

  // Writes the whole packet before it returns. ASSERT_TRUE needs a function returning void, and a
  // failed packing ends this call only, not the test that made it.
  void Send(int cmd, const common::head& head, const google::protobuf::MessageLite* message) {
    vantor2::Stream packet;
    ASSERT_TRUE(envelope::Pack(static_cast<int16_t>(cmd), head, message, &packet));
    boost::asio::write(socket_, boost::asio::buffer(packet.GetNativeStream().buffer_,
                                                    packet.GetNativeStream().GetSize()));
  }

  // The next whole packet.
  Delivery Receive() {
    // read() returns once its buffer is full, so the header is taken alone to learn the body's
    // length. Bytes of a following packet stay in the socket for the next call.
    std::string wire(vantor2::Stream::PACKET_HEADER_SIZE, '\0');
    boost::asio::read(socket_, boost::asio::buffer(&wire[0], wire.size()));
    // The length stands in bytes 2 and 3, low byte first: 0x34 0x12 gives 0x1234, or 4660. Without
    // the casts a byte of 0x80 or more could be sign-extended and spoil the sum.
    const size_t body = static_cast<uint8_t>(wire[2]) | static_cast<uint8_t>(wire[3]) << 8;
    wire.resize(wire.size() + body);
    // For an empty body the index equals wire.size(), which std::string allows, and the read asks
    // for nothing.
    boost::asio::read(socket_,
                      boost::asio::buffer(&wire[vantor2::Stream::PACKET_HEADER_SIZE], body));
    Delivery delivery;
    standin::ReadDelivery(wire, &delivery);
    return delivery;
  }

 private:
  // Declared before the socket, which is built on it and has to be destroyed first.
  boost::asio::io_service ios_;
  tcp::socket socket_;
};

class StandInTest : public ::testing::Test {
 protected:
  // Starts on port 0, so no fixed port has to be free; the tests ask port() where to connect.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(gateway_.Start(0, &error)) << error;
  }
  StandInGateway gateway_;
};

// Each round sets the error before it connects and uses a new link, closed at the end of the loop
// body. The final count of 3 shows that refused registrations are listed too, and stay listed
// after their links have gone.
TEST_F(StandInTest, AnswersEachRegistrationWithTheChosenError) {
  const struct {
    int error;
  } cases[] = {{proto::ERROR_OK}, {proto::ERROR_MSG_PARSE_FAILED}, {proto::ERROR_TOKEN_EXPIRED}};
  for (const auto& c : cases) {
    gateway_.set_registration_error(c.error);
    BareServer server(gateway_.port());
    proto::CProtoReqServerRegist regist;
    regist.set_game_type(23);
    server.Send(proto::ReqServerRegist, envelope::GatewayHead(9), &regist);

    const Delivery answer = server.Receive();
    EXPECT_EQ(answer.cmd, proto::RspServerRegist);
    // Comparing the text form also fails if the head carries a field that is not expected.
    EXPECT_EQ(answer.head.ShortDebugString(), "src { type: 100 id: 0 } dst { type: 2 id: 9 }");
    proto::CProtoRspServerRegist rsp;
    ASSERT_TRUE(answer.As(&rsp));
    EXPECT_EQ(rsp.err(), c.error);
  }
  EXPECT_EQ(gateway_.Registrations().size(), 3u);
}

TEST_F(StandInTest, LoadRunsSendCopiesAndCountWhatComesBackWithoutRecordingIt) {
  BareServer server(gateway_.port());
  server.Send(proto::ReqServerRegist, envelope::GatewayHead(9), nullptr);
  // Takes the registration's answer off the link. It shows that the server is registered before
  // copies are sent, and otherwise the loop below would read it as the first copy.
  server.Receive();
  proto::CProtoReqQueryRoomInfo query;
  query.set_m_room_id(7);
  ASSERT_EQ(gateway_.SendCopies(common::emEpType_Client, 1001, proto::ReqQueryRoomInfo, &query, 3),
            3);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(server.Receive().cmd, proto::ReqQueryRoomInfo);

  gateway_.CountArrivals(proto::RspQueryRoomInfo);
  // A baseline, so that the checks below do not depend on what the registration left behind.
  const size_t recorded = gateway_.Received().size();
  proto::CProtoRspQueryRoomInfo answer;
  for (int n = 0; n < 3; ++n) {
    server.Send(proto::RspQueryRoomInfo, envelope::PlayerHead(9, 1001), &answer);
  }
  // Sent last on the same link, so once it is recorded the three answers before it have been
  // handled. A size of recorded + 1 then shows that none of them was recorded.
  server.Send(proto::NotifyNotice, envelope::PlayerHead(9, 1001), nullptr);
  ASSERT_TRUE(gateway_.WaitForArrivals(3, std::chrono::seconds(5)));
  ASSERT_TRUE(gateway_.WaitFor([&] { return gateway_.Received().size() == recorded + 1; }));
  EXPECT_EQ(gateway_.Received().back().cmd, proto::NotifyNotice);  // other commands: recorded
  const auto arrivals = gateway_.Arrivals();
  ASSERT_EQ(arrivals.size(), 3u);
  EXPECT_TRUE(std::is_sorted(arrivals.begin(), arrivals.end()));
  // No fourth answer was sent, so this wait has to run out its 20 ms and fail.
  EXPECT_FALSE(gateway_.WaitForArrivals(4, std::chrono::milliseconds(20)));

  gateway_.CountArrivals(-1);  // counting off: answers are recorded again, the count restarts
  server.Send(proto::RspQueryRoomInfo, envelope::PlayerHead(9, 1001), &answer);
  ASSERT_TRUE(gateway_.WaitFor([&] { return gateway_.Received().size() == recorded + 2; }));
  EXPECT_EQ(gateway_.ArrivalCount(), 0u);
}

TEST(StandInLeanTest, PlaysClientsOnItsThreadAndRunsRecordsOnTheLoggersOwn) {
  std::promise<void> release;
  // The logger's thread waits on this while it runs SLOW, so the test decides how long the
  // database is busy.
  std::shared_future<void> released = release.get_future().share();
  std::mutex ran_mu;
  std::vector<std::string> ran;  // every statement the logger ran, its own included
  // Declared after the promise, the mutex and the list its runner refers to, so it is destroyed
  // before them.
  StandInGateway gateway;
  gateway.set_sql_runner([&](const std::string& sql) {
    // Waits before taking the lock, so ran_mu is not held during the stall.
    if (sql == "SLOW") released.wait();
    std::lock_guard<std::mutex> lock(ran_mu);
    ran.push_back(sql);
    // An empty result means the statement succeeded; other text is the error, found again in
    // SqlErrors() below.
    return sql == "BAD" ? std::string("syntax error") : std::string();
  });
  std::string error;
  ASSERT_TRUE(gateway.Start(0, &error)) << error;
  BareServer server(gateway.port());
  server.Send(proto::ReqServerRegist, envelope::GatewayHead(9), nullptr);
  server.Receive();

  // A client that answers every notice with a chat, from the stand-in's own thread.
  std::atomic<int> handled{0};
  // Runs on the gateway's thread, hence the atomic counter. It is raised before Post, so when the
  // chat reaches the server the test already reads 1.
  gateway.set_client_handler([&](const Delivery& delivery, std::chrono::steady_clock::time_point) {
    ++handled;
    proto::CProtoReqChatMsg chat;
    chat.set_m_msg("answer");
    // Answers as the player the notice was addressed to: a notice for 1001 comes back as a chat
    // from 1001.
    gateway.Post(common::emEpType_Client, delivery.head.dst().id(0), proto::ReqChatMsg, &chat);
  });
  server.Send(proto::NotifyNotice, envelope::PlayerHead(9, 1001), nullptr);
  const Delivery answer = server.Receive();
  EXPECT_EQ(answer.cmd, proto::ReqChatMsg);
  EXPECT_EQ(answer.head.ShortDebugString(), "src { type: 1 id: 1001 } dst { type: 2 id: 9 }");
  EXPECT_EQ(handled, 1);
  // A delivery handed to the client handler is not recorded.
  EXPECT_TRUE(gateway.ForPlayer(1001).empty());

  // A record held up by the database holds up neither the clients nor the records' count.
  proto::CProtoReqWriteLog record;
  for (const char* sql : {"SLOW", "BAD", "GOOD"}) {
    record.set_sql(sql);
    server.Send(proto::ReqWriteLog, envelope::LoggerHead(), &record);
  }
  // Follows the three records on the same link. Its chat comes back while SLOW is still blocked,
  // so the thread that reads the link does not wait for the database.
  server.Send(proto::NotifyNotice, envelope::PlayerHead(9, 1002), nullptr);
  EXPECT_EQ(server.Receive().head.src().id(), 1002);
  // SLOW cannot finish before the release, so this wait must time out.
  EXPECT_FALSE(gateway.WaitForRecords(std::chrono::milliseconds(50)));
  release.set_value();
  ASSERT_TRUE(gateway.WaitForRecords(std::chrono::seconds(5)));
  {
    // Every record ran, in order, inside a transaction; the two that queued up behind the slow
    // one share a commit, and a failing record does not keep the others from committing.
    std::lock_guard<std::mutex> lock(ran_mu);
    // A possible transcript is START TRANSACTION, SLOW, COMMIT, START TRANSACTION, BAD, GOOD,
    // COMMIT, which gives two commits. If all three records were picked up together there is one,
    // hence the upper bound instead of an exact count.
    std::vector<std::string> records;
    int commits = 0;
    bool open = false;
    for (const std::string& sql : ran) {
      if (sql == "START TRANSACTION" || sql == "COMMIT") {
        // A start is right only while `open` is false and a commit only while it is true, so
        // nested starts and stray commits both fail here.
        EXPECT_NE(open, sql == "START TRANSACTION") << "unbalanced " << sql;
        open = sql == "START TRANSACTION";
        commits += sql == "COMMIT" ? 1 : 0;
      } else {
        EXPECT_TRUE(open) << sql << " ran outside a transaction";
        records.push_back(sql);
      }
    }
    EXPECT_FALSE(open);
    EXPECT_EQ(records, std::vector<std::string>({"SLOW", "BAD", "GOOD"}));
    EXPECT_LE(commits, 2);
  }
  ASSERT_EQ(gateway.SqlErrors().size(), 1u);
  EXPECT_EQ(gateway.SqlErrors()[0], "syntax error | BAD");
  EXPECT_TRUE(gateway.Statements().empty());
  EXPECT_EQ(gateway.Received().size(), 1u);  // the registration only

  // Without a handler everything is recorded again.
  gateway.set_client_handler(nullptr);
  server.Send(proto::NotifyNotice, envelope::PlayerHead(9, 1001), nullptr);
  ASSERT_TRUE(gateway.WaitFor([&] { return gateway.ForPlayer(1001).size() == 1; }));
  // Still the two notices from before, for 1001 and 1002; the last one went to the record instead.
  EXPECT_EQ(handled, 2);
}

TEST_F(StandInTest, PlaysAClientOnlyTowardsRegisteredServers) {
  BareServer unregistered(gateway_.port());
  BareServer server(gateway_.port());
  server.Send(proto::ReqServerRegist, envelope::GatewayHead(9), nullptr);
  server.Receive();

  proto::CProtoReqChatMsg chat;
  chat.set_m_msg("hello");
  // Two links are up but one has registered, and the result of 1 counts that one alone.
  EXPECT_EQ(gateway_.SendClientRequest(1001, proto::ReqChatMsg, &chat), 1);
  const Delivery request = server.Receive();
  EXPECT_EQ(request.cmd, proto::ReqChatMsg);
  EXPECT_EQ(request.head.ShortDebugString(), "src { type: 1 id: 1001 } dst { type: 2 id: 9 }");

  // What the server sends a player is found under that player, parsed.
  proto::CProtoNotifyNotice notice;
  notice.set_type(1);
  notice.set_msg("to you");
  server.Send(proto::NotifyNotice, envelope::PlayerHead(9, 1001), &notice);
  server.Send(proto::NotifyNotice, envelope::PlayerHead(9, 1002), &notice);
  // Addressed to all players, so it is found under 1001 and 1002 alike, next to each one's own
  // notice. Being the last message on the link, it also makes the size check for 1002 good without
  // another wait.
  server.Send(proto::RspLimitFree, envelope::AllPlayersHead(9), nullptr);
  ASSERT_TRUE(gateway_.WaitFor([&] { return gateway_.ForPlayer(1001).size() == 2; }));
  proto::CProtoNotifyNotice got;
  ASSERT_TRUE(gateway_.ForPlayer(1001)[0].As(&got));
  EXPECT_EQ(got.msg(), "to you");
  EXPECT_EQ(gateway_.ForPlayer(1001)[1].cmd, proto::RspLimitFree);
  EXPECT_EQ(gateway_.ForPlayer(1002).size(), 2u);
}

class StandInListingTest : public testsupport::RedisTest {};

TEST_F(StandInListingTest, ListsItselfAndLeavesNoTraceBehind) {
  StandInGateway gateway;
  std::string error;
  ASSERT_TRUE(gateway.Start(0, &error)) << error;
  redis::Client redis;
  redis::ConnectOptions options;
  options.password = endpoints().redis_password;
  ASSERT_TRUE(redis.Connect(endpoints().redis_host, endpoints().redis_port, options, &error));
  // Asks Redis afresh at each call over a connection of the test's own, which outlives the
  // directory.
  const auto listed = [&] {
    return redis.Call({"SISMEMBER", kGatewaySetKey, gateway.Entry()}).AsInteger() == 1;
  };
  {
    // Lives in a block of its own because its destruction is what takes the entry out of the set;
    // the gateway itself is still running at the check after the block.
    standin::GatewayDirectory directory;
    ASSERT_TRUE(directory.Connect(endpoints().redis_host, endpoints().redis_port,
                                  endpoints().redis_password, &error))
        << error;
    ASSERT_TRUE(directory.Add(gateway.Entry(), &error)) << error;
    EXPECT_TRUE(listed());
    EXPECT_TRUE(directory.Announce(kNewGatewayAnnouncement, &error)) << error;
  }
  EXPECT_FALSE(listed()) << "the shared set keeps a stand-in that is gone";
}

}  // namespace
