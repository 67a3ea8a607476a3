// The command table and the first steps of the dispatch: parsing, error notices, the checks of
// where server notices may come from.

#include <google/protobuf/stubs/logging.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Common/club.pb.h"
#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "gamemgr_fixture.h"
#include "harness/request_flood.h"
#include "src/CommandTable.h"
#include "src/RefusalLine.h"
#include "support/log_capture.h"
#include "tools/scripted_client.h"

namespace gamemgrtest {
namespace {

// Sends packets of many commands and senders to a game manager and checks what it returns, sends
// and logs. The first two tests ask the command table directly; the others go through the
// fixture's Deliver or DeliverBytes, or in one case a hand-made packet, into GameMgr::OnMessage
// and read the answers back from Sent() or To(). Sent() only grows during a test, so a test with
// several cases notes its size before a delivery and looks only at what follows. Purchase builds
// the card-purchase notice that two tests send as command 2005.
proto::CProtoNotifyAddCardCount Purchase(int type, int mid, int club_id, int diamond) {
  proto::CProtoNotifyAddCardCount bought;
  bought.set_type(type);
  bought.set_mid(mid);
  bought.set_price(6);
  bought.set_diamond(diamond);
  bought.set_level(0);
  bought.set_club_id(club_id);
  return bought;
}

// Every prototype is the class the command's own enumerator names ("ReqJoinRoom" ->
// CProtoReqJoinRoom) in the package that declares the class; only the relayed buy-in decision
// borrows the request class.
TEST(CommandTableTest, EveryPrototypeIsTheClassItsCommandNames) {
  const std::vector<int>& commands = CommandTable::Commands();
  // A command added to or taken from the table has to change this number too. The set below drops
  // duplicates, so a command listed twice makes it smaller than the vector.
  EXPECT_EQ(commands.size(), 82u);
  EXPECT_EQ(std::set<int>(commands.begin(), commands.end()).size(), commands.size());
  for (int cmd : commands) {
    google::protobuf::Message* prototype = nullptr;
    ASSERT_TRUE(CommandTable::Find(cmd, &prototype)) << cmd;
    if (prototype == nullptr) continue;
    const google::protobuf::Descriptor* type = prototype->GetDescriptor();
    // The enum is taken from the file that declares the message, so a command is judged by the
    // names of its own package: 22 gives ReqJoinRoom, hence CProtoReqJoinRoom.
    const google::protobuf::EnumDescriptor* cmds = type->file()->FindEnumTypeByName("cmd");
    ASSERT_NE(cmds, nullptr) << type->full_name();
    const google::protobuf::EnumValueDescriptor* name = cmds->FindValueByNumber(cmd);
    ASSERT_NE(name, nullptr) << cmd << " is not a command of " << type->file()->package();
    if (cmd == 1372) {
      EXPECT_EQ(type->full_name(), "proto.CProtoReqMyRoomAckBorard");
    } else {
      EXPECT_EQ(type->name(), "CProto" + name->name()) << cmd;
    }
  }
}

TEST(CommandTableTest, CommandsWithoutBodyAndCommandsOutsideTheTable) {
  struct Case {
    int cmd;
    bool in_table;
  };
  for (const Case& c : {Case{24, true}, Case{26, true}, Case{305, true}, Case{2002, true},
                        Case{93, false}, Case{121, false}, Case{1301, false}, Case{1302, false}}) {
    // Starts as a non-null marker that is never dereferenced, so the null check below proves that
    // Find wrote the null itself; starting from null, it would pass even if Find left the pointer
    // alone.
    google::protobuf::Message* prototype = reinterpret_cast<google::protobuf::Message*>(1);
    EXPECT_EQ(CommandTable::Find(c.cmd, &prototype), c.in_table) << c.cmd;
    if (c.in_table) {
      EXPECT_EQ(prototype, nullptr) << c.cmd;
    }
  }
}

TEST_F(GameMgrTest, ABodyThatDoesNotParseIsAnsweredToClientsOnly) {
  struct Case {
    int src_type;
    int cmd;
    std::string bytes;
    int errors_sent;
    std::string name;
  };
  proto::CProtoReqJoinRoom no_desk;  // desk_id is required
  no_desk.set_club_id(3);
  std::string no_desk_bytes;
  // The partial form writes a message whose required fields are unset, which the plain
  // SerializeToString does not allow.
  no_desk.SerializePartialToString(&no_desk_bytes);
  const Case cases[] = {
      {kClient, 22, no_desk_bytes, 1, "ReqJoinRoom"},
      {kClient, 5202, "\xff\xff\xff", 1, ""},  // hold'em commands have no name in proto::cmd
      {kGateway, 22, no_desk_bytes, 0, ""},
      {kHall, 2005, "\x08", 0, ""},
  };
  for (const Case& c : cases) {
    const size_t before = Sent().size();
    EXPECT_EQ(DeliverBytes(c.src_type, Id(1), c.cmd, c.bytes), -1) << c.cmd;
    std::vector<proto::CProtoNotifyErrorCode> errors;
    // Anything sent other than an error notice to Id(1) fails here, so the two server cases, which
    // expect no errors, prove that nothing at all was sent.
    for (size_t i = before; i < Sent().size(); ++i) {
      ASSERT_EQ(Sent()[i].cmd, proto::NotifyErrorCode);
      ASSERT_TRUE(Sent()[i].IsForPlayer(Id(1)));
      errors.emplace_back();
      ASSERT_TRUE(Sent()[i].As(&errors.back()));
    }
    ASSERT_EQ(errors.size(), static_cast<size_t>(c.errors_sent)) << c.cmd;
    if (c.errors_sent == 1) {
      EXPECT_EQ(errors[0].err(), -1);
      EXPECT_EQ(errors[0].err_msg(), c.name);
    }
  }
}

// What the protobuf library logs itself while alive (it writes to stderr unless told otherwise).
class ProtobufLog {
 public:
  // SetLogHandler takes a plain function and returns the one it replaces. Record is therefore
  // static and finds its object through active_, which allows one live instance at a time.
  ProtobufLog() : previous_(google::protobuf::SetLogHandler(&Record)) { active_ = this; }
  // The old handler goes back first, so that Record is no longer installed when active_ becomes
  // null.
  ~ProtobufLog() {
    google::protobuf::SetLogHandler(previous_);
    active_ = nullptr;
  }
  std::vector<std::string> lines;

 private:
  static void Record(google::protobuf::LogLevel, const char*, int, const std::string& message) {
    active_->lines.push_back(message);
  }
  static inline ProtobufLog* active_ = nullptr;
  google::protobuf::LogHandler* previous_;
};

TEST_F(GameMgrTest, RefusedRequestsLogOneLineOfOursAFewTimesAMinuteASender) {
  proto::CProtoReqJoinRoom no_desk;  // desk_id is required
  no_desk.set_club_id(3);
  std::string unparsable;
  no_desk.SerializePartialToString(&unparsable);
  ProtobufLog protobuf;
  testsupport::LogCapture log;
  const int burst = RefusalLine::kLinesPerMinute;
  for (int i = 0; i < burst + 4; ++i) DeliverBytes(kClient, Id(1), 22, unparsable);
  // A second sender has an allowance of its own: its line still appears although Id(1) has used up
  // his.
  DeliverBytes(kClient, Id(2), 22, unparsable);
  // A different kind of refusal from the sender whose allowance the loop above has spent. The
  // count of 0 below shows that the limit belongs to the sender and not to the kind of request.
  for (int i = 0; i < burst + 1; ++i) Deliver(kClient, Id(1), 1301, nullptr);  // server-only
  DeliverBytes(kHall, 7, 2005, "\x08");

  // front() is not reached on an empty vector, because gtest evaluates the streamed text only when
  // the check fails.
  EXPECT_TRUE(protobuf.lines.empty()) << protobuf.lines.front();
  const auto line = [](int mid) {
    return "OnMessage|GameMgr::OnMessage ParseFromString FAILED, cmd:22 mid:" + std::to_string(mid);
  };
  EXPECT_EQ(burst, log.Count(google::GLOG_WARNING, line(Id(1)))) << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, line(Id(2))));
  EXPECT_EQ(0, log.Count(google::GLOG_WARNING, "server notice from a client refused"))
      << "the sender's lines for this minute are spent";
  // Another server's malformed notice is a fault of ours, not a client's.
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "ParseFromString FAILED, cmd:2005 mid:7"));
  // Every refused client request is still answered.
  EXPECT_EQ(static_cast<size_t>(burst + 4),
            To<proto::CProtoNotifyErrorCode>(Id(1), proto::NotifyErrorCode).size());
}

// A client repeating a request the game manager refuses costs the log a handful of WARNING
// lines, whatever the request.
TEST_F(GameMgrTest, AFloodOfRefusedRequestsWritesAFewLinesAndNoError) {
  Account(Id(3), 0);  // a plain player: no administrator
  proto::CProtoReqGmCmd load;
  load.set_cmd("load cfg");
  proto::CProtoReqGmCmd unknown;
  unknown.set_cmd("reboot");
  proto::CProtoReqJoinRoom join;
  join.set_desk_id(999999);  // no such room
  // Without a version the join would end at the update notice and not get as far as looking for
  // the room.
  standin::FillClientVersion(join.mutable_m_clientversion());
  proto::CProtoReqQueryRoom query;
  query.set_roomid(999999);
  const struct Case {
    const char* what;
    int cmd;
    const google::protobuf::Message* msg;
  } cases[] = {
      {"an administrator's command", proto::ReqGmCmd, &load},
      {"a command nobody knows", proto::ReqGmCmd, &unknown},
      {"a join to no room", proto::ReqJoinRoom, &join},
      {"a room query without the right", 1138, &query},
      {"a room request from no room", proto::ReqReady, nullptr},
      {"a leave from no room", proto::ReqQuitRoom, nullptr},
      {"a server's notice", 1301, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const roomtest::FloodLines lines =
        roomtest::Flood([&] { Deliver(kClient, Id(3), c.cmd, c.msg); }, 100);
    // An upper bound, so a case that logs fewer lines, or none, passes too; what counts is that
    // 100 requests do not write 100 lines.
    EXPECT_LE(lines.total, RefusalLine::kLinesPerMinute) << lines.dump;
    EXPECT_EQ(0, lines.errors) << lines.dump;
  }
}

TEST_F(GameMgrTest, APacketWithoutAReadableHeadIsDropped) {
  // Built by hand because DeliverBytes puts a well-formed head on each packet. With no readable
  // head there is no sender to answer, so the result is -1 without the error notice a client gets
  // for a bad body.
  vantor2::Stream packet(static_cast<int16_t>(22));
  packet.WriteBinary(std::string("\x0a\x02\x08", 3));  // a head cut short
  packet.End();
  EXPECT_EQ(gm_->OnMessage(nullptr, packet.GetNativeStreamPtr()), -1);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(GameMgrTest, ServerNoticesAreActedOnOnlyWhenAServerSendsThem) {
  // A club's card purchase: task progress to the hall.
  const proto::CProtoNotifyAddCardCount bought = Purchase(3, Id(2), 12, 100);
  proto::CProtoRspServerRegist refused;  // a refused registration stops the server
  refused.set_err(proto::ERROR_SERVER_ERROR);
  struct Case {
    int src_type;
    int cmd;
    const google::protobuf::Message* msg;
    size_t hall_messages;
    bool stopped;
  };
  // The case that stops the server has to stay last: all cases share one manager and one event
  // loop, and a stopped loop stays stopped, so a later row expecting false would fail.
  const Case cases[] = {
      {kClient, 2005, &bought, 0, false},
      {kClient, 2008, &refused, 0, false},
      {kHall, 2005, &bought, 1, false},
      {kGateway, 2008, &refused, 0, true},
  };
  for (const Case& c : cases) {
    const size_t before = Sent().size();
    // The result is 0 for a client's refused notice as well, so only the packets sent and the
    // server's state tell the two apart.
    EXPECT_EQ(Deliver(c.src_type, 5, c.cmd, c.msg), 0);
    size_t hall = 0;
    for (size_t i = before; i < Sent().size(); ++i) {
      const standin::Delivery& d = Sent()[i];
      if (d.cmd != proto::ReqAddTaskValue) continue;
      ++hall;
      EXPECT_EQ(d.head.dst().type(), kHall);
      proto::CProtoReqAddTaskValue task;
      ASSERT_TRUE(d.As(&task));
      EXPECT_EQ(task.m_mid(), Id(2));
      EXPECT_EQ(task.m_tasktype(), 4);
      // The purchase carried 100 diamonds at a price of 6, yet the progress is 1: it does not
      // follow the amount.
      EXPECT_EQ(task.m_taskvalue(), 1);
    }
    EXPECT_EQ(hall, c.hall_messages) << c.src_type << "/" << c.cmd;
    EXPECT_EQ(gm_->GetServerStatus() == GameMgr::emSS_STOPED, c.stopped)
        << c.src_type << "/" << c.cmd;
    EXPECT_EQ(ios_.stopped(), c.stopped);
  }
}

TEST_F(GameMgrTest, ACardPurchaseReportsTaskProgressOnlyForAClubWithDiamonds) {
  struct Case {
    int type;
    int club_id;
    int diamond;
    bool reported;
  };
  // Each row expected to be silent differs from the first in one field (type, club or diamonds),
  // so each shows that this field alone is enough to stop the report.
  for (const Case& c : {Case{3, 12, 100, true}, Case{1, 12, 100, false}, Case{3, 0, 100, false},
                        Case{3, 12, 0, false}}) {
    const proto::CProtoNotifyAddCardCount bought = Purchase(c.type, Id(2), c.club_id, c.diamond);
    const size_t before = Sent().size();
    Deliver(kHall, 1, 2005, &bought);
    EXPECT_EQ(Sent().size() - before, c.reported ? 1u : 0u) << c.type << c.club_id << c.diamond;
  }
}

TEST_F(GameMgrTest, RoomQueriesAndRequestsOfUnknownRooms) {
  proto::CProtoReqQueryRoomInfo query;
  query.set_m_room_id(123456);
  EXPECT_EQ(Deliver(kClient, Id(3), 97, &query), 0);
  auto info = To<proto::CProtoRspQueryRoomInfo>(Id(3), proto::RspQueryRoomInfo);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].m_errcode(), -15);
  EXPECT_EQ(info[0].m_room_id(), 123456);

  // A player the server does not know: room commands and log-ins change nothing, send nothing.
  const size_t before = Sent().size();
  proto_dezhou::CProtoReqRoomPlayers players;
  EXPECT_EQ(Deliver(kClient, Id(3), 5228, &players), 0);
  EXPECT_EQ(Deliver(kGateway, Id(3), 2002, nullptr), 0);
  EXPECT_EQ(Deliver(kClient, Id(3), 24, nullptr), 0);
  EXPECT_EQ(Sent().size(), before);
  EXPECT_EQ(gm_->PlayerCount(), 0u);
}

TEST_F(GameMgrTest, JoiningAMissingRoomOrWithoutAVersion) {
  proto::CProtoReqJoinRoom join;
  join.set_desk_id(654321);
  Deliver(kClient, Id(4), 22, &join);  // no version: the update notice and no reply
  auto notices = To<proto::CProtoNotifyNotice>(Id(4), proto::NotifyNotice);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].type(), 1);
  EXPECT_FALSE(notices[0].msg().empty());
  EXPECT_TRUE(To<proto::CProtoRspJoinRoom>(Id(4), proto::RspJoinRoom).empty());

  // With a version block present the same request passes the version check and fails on the room
  // instead, with the -15 that a query for an unknown room also gets.
  join.mutable_m_clientversion()->set_update_ver("");
  join.mutable_m_clientversion()->set_app_ver("");
  join.mutable_m_clientversion()->set_platform("");
  Deliver(kClient, Id(4), 22, &join);
  auto replies = To<proto::CProtoRspJoinRoom>(Id(4), proto::RspJoinRoom);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].m_errorcode(), -15);
}

TEST_F(GameMgrTest, CreationIsRefusedWhileTheServerStops) {
  gm_->SetServerStatus(GameMgr::emSS_ELEGANTE_STOPING);
  const proto::CProtoReqCreateCsRoom create = CreateRequest(23);
  // The request has no client version and Id(5) has no account row, so the -13 also shows that
  // this refusal depends on neither.
  Deliver(kClient, Id(5), 20, &create);
  auto replies = To<proto::CProtoRspCreateCsRoom>(Id(5), proto::RspCreateCsRoom);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].m_errorcode(), -13);
}

}  // namespace
}  // namespace gamemgrtest
