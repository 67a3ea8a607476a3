// The registration at the gateways and the server status with its alarm.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <boost/asio/ip/tcp.hpp>

#include "Common/RedisWrapper.h"
#include "Common/game_client.pb.h"
#include "gamemgr_fixture.h"
#include "vantor2/tcp_handler.h"

namespace gamemgrtest {
namespace {

using boost::asio::ip::tcp;

// The record of a change of this server's row in the server table.
std::string ServerRow(const std::string& set) {
  // Records are compared as whole strings, so the spacing, the backquotes and the final semicolon
  // must match what the manager writes. For example, Status(15) gives "UPDATE
  // `vantor_game`.`game_servers` SET `status` = 15 WHERE `server_id` = N;" with this server's id
  // for N.
  return "UPDATE `vantor_game`.`game_servers` SET " + set +
         " WHERE `server_id` = " + std::to_string(GameMgrTest::ServerId()) + ";";
}
std::string Status(int status) { return ServerRow("`status` = " + std::to_string(status)); }

// Drives the manager by direct calls and judges it by the SQL records it leaves, its status and
// whether the event loop was stopped.
class StatusTest : public GameMgrTest {
 protected:
  // Counts exact matches among the records so far. The local copy makes sure that begin and end
  // belong to the same vector.
  size_t Count(const std::string& record) const {
    const std::vector<std::string> records = Records();
    return std::count(records.begin(), records.end(), record);
  }
  // Plays a gateway's answer without a network. The link may be null, and an err of 0 means the
  // registration was accepted.
  void Register(vantor2::TcpHandler* link, int err = 0) {
    proto::CProtoRspServerRegist rsp;
    rsp.set_err(static_cast<proto::error_code>(err));
    gm_->OnRspServerRegist(link, rsp);
  }
  // The count comes back as text, so callers compare it with "1" and not with a number.
  std::string UnfinishedClubNews() {
    return QueryScalar("SELECT COUNT(*) FROM `club_news` WHERE `server_id` = " +
                       std::to_string(ServerId()) + " AND `room_end` = 0;");
  }
};

TEST_F(StatusTest, ARegistrationRecordsTheAddressAndKeepsAStopInProgress) {
  Register(nullptr);
  EXPECT_EQ(Count(Status(0)), 1u);
  char cwd[512];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  EXPECT_EQ(Count(ServerRow("`ip` = '0.0.0.0',`path`='" + std::string(cwd) + "'")), 1u);

  gm_->OnSigal_StopServer(GameMgr::emSS_ELEGANTE_STOPING);
  Register(nullptr);
  EXPECT_EQ(gm_->GetServerStatus(), GameMgr::emSS_ELEGANTE_STOPING);
  // Still one record from the first registration: the second must not write status 0 over a stop
  // in progress.
  EXPECT_EQ(Count(Status(0)), 1u);
}

// The previous run's club room records went at start-up, before any room opened: whatever a
// gateway answers, first or late or again, the hall keeps listing the rooms of this run.
TEST_F(StatusTest, ARegistrationLeavesTheClubRoomRecordsAlone) {
  const std::string sid = std::to_string(ServerId());
  // The key carries the same server id and room number as the row inserted below, so both stand
  // for one room of this server.
  const std::string key = CRedisWrapper::kKey_ClubRooms + sid + "|1|0|333333|0";
  redis::Client* redis = CRedisWrapper::getInstance()->GetRedisClient();
  ASSERT_FALSE(redis->Call({"SET", key, "x"}).IsError());
  // Rows left by an aborted run would spoil the exact count of "1" below.
  Sql("DELETE FROM `club_news` WHERE `server_id` = " + sid + ";");
  Sql("INSERT INTO `club_news` (`club_id`, `server_id`, `room_id`, `room_end`) VALUES "
      "(1, " + sid + ", 333333, 0);");
  Register(nullptr);
  Register(nullptr);  // a gateway reconnects
  EXPECT_EQ(UnfinishedClubNews(), "1");
  EXPECT_EQ(1, redis->Call({"EXISTS", key}).AsInteger());
  redis->Call({"DEL", key});
  Sql("DELETE FROM `club_news` WHERE `server_id` = " + sid + ";");
}

// A non-zero err ends the server at once: the status changes, the row gets 15 and the loop stops,
// with no wait for an alarm.
TEST_F(StatusTest, ARefusedRegistrationStopsTheServer) {
  Register(nullptr, proto::ERROR_SERVER_ERROR);
  EXPECT_EQ(gm_->GetServerStatus(), GameMgr::emSS_STOPED);
  EXPECT_EQ(Count(Status(15)), 1u);
  EXPECT_TRUE(ios_.stopped());
}

// Reads whole "QS" packets off a blocking socket until `count` arrived.
std::vector<standin::Delivery> ReadPackets(tcp::socket& socket, size_t count) {
  std::vector<standin::Delivery> packets;
  std::string buffer;
  char chunk[65536];
  // The socket blocks, so a sender that delivers fewer than `count` packets hangs the test here. A
  // last chunk that holds more packets can make the result longer than `count`.
  while (packets.size() < count) {
    const size_t n = socket.read_some(boost::asio::buffer(chunk));
    buffer.append(chunk, n);
    // TCP keeps no packet borders: a chunk may end inside a packet or hold several. Whole packets
    // are cut off the front and the rest waits for the next read.
    while (buffer.size() >= 6) {
      // The length at bytes 2 and 3 is little-endian and leaves out the 6 header bytes: E8 03
      // gives 232 + 768 = 1000, so the packet takes 1006. The casts keep bytes of 0x80 and above
      // from turning negative where char is signed.
      const size_t size = 6 + (static_cast<unsigned char>(buffer[2]) |
                               static_cast<unsigned char>(buffer[3]) << 8);
      if (buffer.size() < size) break;
      packets.emplace_back();
      EXPECT_TRUE(standin::ReadDelivery(buffer.substr(0, size), &packets.back()));
      buffer.erase(0, size);
    }
  }
  return packets;
}

TEST_F(StatusTest, PlayersAreReannouncedToTheAnsweringGatewayInBatchesOfAThousand) {
  // The process id picks one of 300 id ranges, 3000 apart, of which 2500 ids are used. Test
  // processes running side by side thus rarely touch the same rows.
  const int first = 5000000 + static_cast<int>(getpid() % 300) * 3000;
  const std::string range =
      " BETWEEN " + std::to_string(first) + " AND " + std::to_string(first + 2499);
  Sql("DELETE FROM `user` WHERE `Id`" + range + ";");
  // The seq_A_to_B table belongs to MariaDB's Sequence engine, which supplies the numbers from A
  // to B without a stored table.
  Sql("INSERT INTO `user` (`Id`, `Nike`) SELECT `seq`, CONCAT('p', `seq`) FROM `seq_" +
      std::to_string(first) + "_to_" + std::to_string(first + 2499) + "`;");
  for (int mid = first + 2499; mid >= first; --mid) {  // loaded in descending order
    int err = 0;
    ASSERT_NE(gm_->NewPlayerByMid(mid, err), nullptr) << err;
  }

  // Port 0 lets the system choose a free port, which the connect below reads back.
  tcp::acceptor acceptor(ios_, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
  auto link = std::make_shared<vantor2::TcpHandler>(ios_, nullptr);
  // The connect can finish before accept is called, because the kernel completes the handshake for
  // a listening socket. That lets one thread play both ends.
  ASSERT_EQ(link->SyncConnect("127.0.0.1", acceptor.local_endpoint().port()), 0);
  tcp::socket gateway(ios_);
  acceptor.accept(gateway);

  Register(link.get());
  // Nothing else runs the loop, so the handlers that are ready must run before the blocking read
  // starts on this same thread.
  while (ios_.poll_one() != 0) {
  }
  std::vector<standin::Delivery> packets = ReadPackets(gateway, 3);
  std::vector<size_t> sizes;
  // Runs on across the packets, so the 2500 ids must come in ascending order without a gap or a
  // repeat. As they were loaded in descending order, this order cannot be the loading order.
  int expected = first;
  for (const standin::Delivery& packet : packets) {
    EXPECT_EQ(packet.cmd, proto::NotifyEnterGameServer);
    EXPECT_EQ(packet.head.src().id(), ServerId());
    EXPECT_EQ(packet.head.dst().type(), common::emEpType_GateWay);
    proto::CProtoNotifyBridgeGameServer ids;
    ASSERT_TRUE(packet.As(&ids));
    sizes.push_back(ids.mid_list_size());
    for (int mid : ids.mid_list()) EXPECT_EQ(mid, expected++);
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{1000, 1000, 500}));
  EXPECT_EQ(Count(ServerRow("`ip` = '127.0.0.1',`path`='" +
                            std::filesystem::current_path().string() + "'")),
            1u);
  link->Close(true);
  gm_.reset();  // frees the players
  Sql("DELETE FROM `user` WHERE `Id`" + range + ";");
}

TEST_F(StatusTest, TheAlarmCountsWhileServingAndStopsAStoppingServerWithoutRooms) {
  GameMgrOptions options;
  // A short period lets the test wait for real alarms.
  options.alarm_period = std::chrono::milliseconds(5);
  // The new manager is built before reset destroys the old one, so both exist for a moment on the
  // same loop.
  gm_.reset(new GameMgr(ios_, options));
  // Without this the old manager's handler could be the one that run_one counts below.
  ios_.poll();  // the cancelled alarm of the fixture's manager

  ASSERT_EQ(ios_.run_one(), 1u);  // serving: the counts, and armed again
  EXPECT_EQ(Count(ServerRow("`active_rooms` = 0")), 1u);
  EXPECT_EQ(Count(ServerRow("`online_players` = 0")), 1u);
  EXPECT_FALSE(ios_.stopped());

  gm_->OnSigal_StopServer(GameMgr::emSS_ELEGANTE_STOPING);
  // The call returns because the alarm stops the loop; the stop request alone left the server in
  // the stopping state.
  ios_.run();  // the next alarm finds no room in use and stops the loop
  EXPECT_EQ(gm_->GetServerStatus(), GameMgr::emSS_STOPED);
  EXPECT_EQ(Count(Status(15)), 1u);
}

}  // namespace
}  // namespace gamemgrtest
