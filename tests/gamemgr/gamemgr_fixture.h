#pragma once
// A game manager on a test event loop, fed packets as a gateway would deliver them, against the
// real MariaDB and Redis. What it sends to clients and servers is caught from the gateway
// connector; its SQL records run against the real schema as the logger service runs them.
//
// The manager is not initialised: it has no rooms, no robots and no gateway links, which is
// what the dispatch, administration, registration and status tests need.

#include <boost/asio/io_service.hpp>
#include <memory>
#include <string>
#include <vector>

#include "Common/common.pb.h"
#include "Common/game_client.pb.h"
#include "src/GameMgr.h"
#include "support/service_test.h"
#include "tools/delivery.h"
#include "harness/sql_capture.h"

namespace gamemgrtest {

// The kinds of endpoint a packet comes from.
constexpr int kClient = common::emEpType_Client;
constexpr int kGateway = common::emEpType_GateWay;
constexpr int kHall = common::emEpType_Hall;

// A room creation request (command 20) of a player for play type `game_id`, with the options
// every creation must carry.
inline proto::CProtoReqCreateCsRoom CreateRequest(int game_id) {
  proto::CProtoReqCreateCsRoom create;
  proto::CProtoCommonOption* comm = create.mutable_m_playtype()->mutable_m_comm();
  comm->set_create_for_other(false);
  comm->set_m_roundcount(1);
  comm->set_m_aa(false);
  comm->set_m_basescore("1");
  comm->set_m_playercount(6);
  comm->set_m_gameid(game_id);
  return create;
}

class GameMgrTest : public testsupport::ServiceTest {
 public:
  // The server id of this test process, which no other test process running now shares: a
  // start takes every fund record and unrecorded change under its server id for a dead run's,
  // as no two live servers share one.
  static int ServerId();

 protected:

  void SetUp() override;
  void TearDown() override;

  // Ids of this test process: Id(0) .. Id(9).
  int Id(int n) const { return mid_ + n; }
  void Sql(const std::string& sql);
  // An account row for `mid` of that user type.
  void Account(int mid, int user_type);

  // Delivers a packet of `cmd` from end point (`src_type`, `src_id`) carrying `message` (null:
  // an empty block); answers what OnMessage answered.
  int Deliver(int src_type, int src_id, int cmd, const google::protobuf::Message* message);
  // The same with raw bytes as the message block.
  int DeliverBytes(int src_type, int src_id, int cmd, const std::string& bytes);

  // Everything sent through the connector, in order.
  const std::vector<standin::Delivery>& Sent() const { return sent_; }
  // The messages of `cmd` sent to the client `mid`, parsed into `Message` (replies may go out
  // with required fields unset).
  template <typename Message>
  std::vector<Message> To(int mid, int cmd) const {
    std::vector<Message> out;
    for (const standin::Delivery& d : sent_) {
      if (d.cmd != cmd || !d.IsForPlayer(mid)) continue;
      out.emplace_back();
      EXPECT_TRUE(out.back().ParsePartialFromString(d.message)) << "command " << cmd;
    }
    return out;
  }
  // The SQL records sent to the logger service, and the errors of those the database refused.
  std::vector<std::string> Records() const { return logger_->Statements(); }
  std::vector<std::string> RecordErrors() const { return logger_->Errors(); }

  boost::asio::io_service ios_;
  std::unique_ptr<GameMgr> gm_;

 private:
  int mid_ = 0;
  std::unique_ptr<roomtest::SqlCapture> logger_;  // the logger service, while a test runs
  std::vector<standin::Delivery> sent_;
};

}  // namespace gamemgrtest
