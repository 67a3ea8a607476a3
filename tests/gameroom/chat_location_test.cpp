// The shared command table, chat and reported locations.

#include "Common/Tracer.h"
#include "Common/dezhou.pb.h"
#include "game_room_fixture.h"
#include "Common/RedisWrapper.h"
#include "support/log_capture.h"
#include "support/service_endpoints.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

// Adds a request builder to the shared room fixture. The tests read each outcome from the packets
// the fake players received and, where money matters, from the ledger.
class ChatTest : public GameRoomTest {
 protected:
  // In these tests a cost type of 0 sends a free chat and 1 a paid one, which costs 2 gold.
  static proto::CProtoReqChatMsg Chat(int cost_type, const std::string& text = "gg") {
    proto::CProtoReqChatMsg chat;
    chat.set_m_type(1);
    chat.set_m_id(7);
    chat.set_m_msg(text);
    chat.set_cost_type(cost_type);
    return chat;
  }
};

TEST_F(ChatTest, TheSharedCommandsAreAnsweredAndOthersDeclined) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* creator = Player(1001);
  Enter(creator, room);
  proto::CProtoReqLocations where;
  where.set_longitude("1");
  where.set_latitude("2");
  EXPECT_EQ(0, Send(creator, proto::ReqChatMsg, Chat(0)));
  EXPECT_EQ(0, Send(creator, proto::ReqLocations, where));

  // The answers to the two requests above are dropped here, so the emptiness check below sees only
  // what the declined commands cause.
  creator->ClearReceived();
  proto::CProtoReqPlayerSitUp sit_up;
  proto::CProtoReqLeaveDesk leave_desk;
  leave_desk.set_op_type(1);
  proto_dezhou::CProtoReqBuyInsurance insurance;
  const std::pair<int, google::protobuf::Message*> declined[] = {
      {proto::ReqPlayerSitUp, &sit_up},
      {proto::ReqLeaveDesk, &leave_desk},
      {proto_dezhou::ReqBuyInsurance, &insurance},
  };
  // A declined command returns -1 to the caller, and the streamed command number tells which entry
  // of the table failed.
  for (const auto& [cmd, msg] : declined) EXPECT_EQ(-1, room->OnMessage(creator, cmd, msg)) << cmd;
  EXPECT_TRUE(creator->received().empty());
  // Dismissal comes last because the creator's request ends a room that never started, after which
  // nothing more could be asked of it.
  EXPECT_EQ(0, Send(creator, proto::ReqDismissRoom, proto::CProtoReqDismissRoom()));
}

TEST_F(ChatTest, AFreeChatReachesEveryoneButWhoShieldsTheSender) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* a = Player(1001);
  FakePlayer* b = Player(1002);
  Enter(a, room);
  Enter(b, room);
  Send(a, proto::ReqChatMsg, Chat(0));
  // The sender is in the loop too: his own copy of the broadcast is his answer.
  for (FakePlayer* p : {a, b}) {
    auto rsp = p->Last<proto::CProtoRspChatMsg>(proto::RspChatMsg);
    EXPECT_EQ(0, rsp.err());
    EXPECT_EQ("gg", rsp.m_msg());
    EXPECT_EQ(1001, rsp.m_uid());
    EXPECT_EQ(0, rsp.cost_gold());
  }
  EXPECT_EQ(500, ledger_.Gold(1001));
}

// The charge shows in three places: the account falls from 500 to 498, the broadcast names the
// cost of 2 to the other player, and the ledger entry carries the chat type.
TEST_F(ChatTest, APaidChatIsChargedFirst) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* a = Player(1001);
  FakePlayer* b = Player(1002);
  Enter(a, room);
  Enter(b, room);
  Send(a, proto::ReqChatMsg, Chat(1));
  EXPECT_EQ(498, ledger_.Gold(1001));
  EXPECT_EQ(2, b->Last<proto::CProtoRspChatMsg>(proto::RspChatMsg).cost_gold());
  EXPECT_EQ(Tracer::emChatCost, ledger_.LastChange().type);
}

// Each row changes one condition of a paid chat that would otherwise go through. The muted row is
// the exception among the results: the sender gets err 0 and pays, but nobody else hears him.
TEST_F(ChatTest, RefusedChatsGoBackToTheSenderAloneAndCostNothing) {
  struct Case {
    const char* what;
    int gold;
    bool ledger_fails;
    bool all_in;
    bool muted;
    // Length of the text, not the text itself; the message is built from that many 'x' characters.
    size_t text;
    int err;
  };
  const Case cases[] = {
      {"too few room cards", 1, false, false, false, 2, proto::ERROR_CARD_LACK},
      {"the charge is refused", 500, true, false, false, 2, proto::ERROR_CARD_LACK},
      {"a seat is all-in", 500, false, true, false, 2, proto::ERROR_ALL_BANNED},
      {"too long for a packet", 500, false, false, false, 9000, proto::ERROR_MSG_PARSE_FAILED},
      {"muted: only he sees it", 500, false, false, true, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInGameRoom* room = OpenRoom(Options());
    FakePlayer* a = Player(1001);
    FakePlayer* b = Player(1002);
    // The ledger is shared by all rows, so the balance is set again for each one.
    ledger_.SetGold(1001, c.gold);
    Seat(room, a, 1, 100);
    Enter(b, room);
    // The all-in state is written straight into the seat's data, so no hand has to be played to
    // reach it.
    if (c.all_in) room->GetSeat(1)->poker_data_->m_data_dz.last_op = 5;
    a->set_muted(c.muted ? 1 : 0);
    // The ledger fails only around the chat: seating the player before it and clearing the room
    // after it both move money and need a working ledger.
    ledger_.SetFailing(c.ledger_fails);
    Send(a, proto::ReqChatMsg, Chat(1, std::string(c.text, 'x')));
    ledger_.SetFailing(false);
    EXPECT_EQ(c.err, a->Last<proto::CProtoRspChatMsg>(proto::RspChatMsg).err());
    EXPECT_EQ(0, b->Count(proto::RspChatMsg));
    // With err 0 the price is taken, 500 - 2 = 498 in the muted row; a refusal leaves the balance
    // as set, such as 1 in the first row.
    EXPECT_EQ(c.err == 0 ? c.gold - 2 : c.gold, ledger_.Gold(1001));
    room->ClearRoom(false, true);
  }
}

TEST_F(ChatTest, LocationsOfTheSeatsGoToEveryone) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* a = Player(1001);
  FakePlayer* b = Player(1002);
  FakePlayer* watcher = Player(1003);
  Seat(room, a, 1, 100);
  Seat(room, b, 3, 100);
  Enter(watcher, room);
  proto::CProtoReqLocations where;
  where.set_longitude("121.5");
  where.set_latitude("31.2");
  Send(b, proto::ReqLocations, where);
  where.set_longitude("0");
  Send(watcher, proto::ReqLocations, where);  // no seat: answered, not kept

  auto list = watcher->Last<proto::CProtoRspLocations>(proto::RspLocations);
  // One entry for each occupied seat, in seat order. Seat 1 never reported, so it is listed with
  // empty text, and the watcher adds no entry.
  ASSERT_EQ(2, list.locations_size());
  EXPECT_EQ(1, list.locations(0).seat_id());
  EXPECT_EQ("", list.locations(0).longitude());
  EXPECT_EQ(3, list.locations(1).seat_id());
  EXPECT_EQ("121.5", list.locations(1).longitude());
  EXPECT_EQ("31.2", list.locations(1).latitude());
  // One list for each of the two requests, so the watcher's request triggers a broadcast as well.
  EXPECT_EQ(2, a->Count(proto::RspLocations));

  testsupport::LogCapture log;
  where.set_longitude(std::string(65, '1'));
  Send(b, proto::ReqLocations, where);
  EXPECT_EQ(2, a->Count(proto::RspLocations)) << "a location too long is dropped";
  // The oversized value is refused before it is stored, so seat 3 keeps its earlier longitude.
  EXPECT_EQ("121.5", room->GetSeatData(3)->longitude_);
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "location too long")) << log.Dump();
}

}  // namespace
}  // namespace roomtest

namespace roomtest {
namespace {

// The shield lists live in the real Redis.
TEST_F(ChatTest, APlayerWhoShieldsTheSenderDoesNotHearHim) {
  testsupport::ServiceEndpoints endpoints;
  std::string error;
  if (!testsupport::ServiceEndpoints::Load(&endpoints, &error)) VANTOR_SERVICE_UNAVAILABLE(error);
  redis_cfg cfg;
  cfg.host_ = endpoints.redis_host;
  cfg.port_ = endpoints.redis_port;
  cfg.password_ = endpoints.redis_password;
  CRedisWrapper* redis = CRedisWrapper::getInstance();
  redis->Init(cfg);
  // The key belongs to the player who shields, 7002, and the set holds the ids he does not want to
  // hear, here 7001.
  const std::string key = CRedisWrapper::kKey_PlayerBlack + ":7002";
  bool done = false;
  ASSERT_EQ(0, redis->sadd(key, "7001", done));

  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* sender = Player(7001);
  FakePlayer* shielding = Player(7002);
  FakePlayer* other = Player(7003);
  for (FakePlayer* p : {sender, shielding, other}) Enter(p, room);
  Send(sender, proto::ReqChatMsg, Chat(0));
  // The entry outlives the test process, so it is removed before the checks, whatever they find.
  redis->srem(key, "7001", done);

  EXPECT_EQ(1, sender->Count(proto::RspChatMsg));
  EXPECT_EQ(0, shielding->Count(proto::RspChatMsg));
  EXPECT_EQ(1, other->Count(proto::RspChatMsg));
}

}  // namespace
}  // namespace roomtest
