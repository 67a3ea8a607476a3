// The packet body every gateway reads: the routing head of each sending path byte for byte,
// the two length-prefixed blocks, the reading side's refusals, and the size limit.
#include "Common/envelope.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Common/bigpinea.pb.h"
#include "Common/game_client.pb.h"
#include "support/log_capture.h"

namespace {

// Writes bytes as two-digit hex separated by spaces, so that a mismatch is readable. The loop
// variable is unsigned because a negative char would be widened to int and print as eight digits,
// overrunning the four characters of the buffer, which hold a space, two digits and the end mark.
std::string Hex(const std::string& bytes) {
  std::string out;
  char byte[4];
  for (unsigned char c : bytes) {
    std::snprintf(byte, sizeof(byte), out.empty() ? "%02x" : " %02x", c);
    out += byte;
  }
  return out;
}

// Leaves out the packet header, so the comparisons cover only what Pack wrote after it.
std::string Body(const vantor2::Stream& packet) {
  const vantor2::NativeStream& raw = packet.GetNativeStream();
  return std::string(raw.buffer_ + vantor2::Stream::PACKET_HEADER_SIZE,
                     raw.GetSize() - vantor2::Stream::PACKET_HEADER_SIZE);
}

// A received copy of a sent packet, read from its first body byte.
vantor2::Stream Received(const vantor2::Stream& sent) {
  auto copy = std::make_shared<vantor2::NativeStream>(sent.GetNativeStream());
  return vantor2::Stream(copy);
}

// A packet whose body is exactly `body`.
vantor2::Stream RawPacket(const std::string& body) {
  // The bytes go in exactly as given, without a length prefix. Callers supply their own prefixes
  // and can therefore make them wrong or leave them out.
  vantor2::Stream packet(int16_t{22});
  packet.Write(body.data(), body.size());
  packet.End();
  return Received(packet);
}

// Builds the expected form of one block independently of Pack: a 4-byte length in the machine's
// own byte order, then the bytes. An empty text gives four zero bytes, not an empty block.
std::string Block(const std::string& bytes) {
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  return std::string(reinterpret_cast<const char*>(&size), sizeof(size)) + bytes;
}

// Compares serialized bytes instead of fields, because a field set explicitly to 0 is written
// while an unset one is not, and reading both back would give the same value.
TEST(Envelope, EachSendingPathBuildsItsHead) {
  struct Case {
    const char* path;
    common::head head;
    const char* bytes;
  };
  const Case cases[] = {
      {"reply to player 1234 from server 7", envelope::PlayerHead(7, 1234),
       "0a 04 08 02 10 07 12 05 08 01 18 d2 09"},
      {"notice to every player from server 7", envelope::AllPlayersHead(7),
       "0a 04 08 02 10 07 12 06 08 01 10 01 18 00"},
      {"logger record", envelope::LoggerHead(), "0a 04 08 00 10 00 12 04 08 04 10 01"},
      {"hall broadcast", envelope::ServerTypeHead(common::emEpType_Hall),
       "0a 04 08 00 10 00 12 04 08 03 10 01"},
      {"registration at a gateway from server 7", envelope::GatewayHead(7),
       "0a 04 08 02 10 07 12 04 08 64 18 00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(c.head.SerializeAsString()), c.bytes) << c.path;
  }
}

TEST(Envelope, BodyIsTheHeadBlockThenTheMessageBlock) {
  proto::CProtoRspJoinRoom reply;
  reply.set_m_errorcode(-15);
  vantor2::Stream packet;
  ASSERT_TRUE(envelope::Pack(proto::RspJoinRoom, envelope::PlayerHead(7, 1234), &reply, &packet));

  const std::string head = envelope::PlayerHead(7, 1234).SerializeAsString();
  ASSERT_EQ(head.size(), 13u);
  EXPECT_EQ(Hex(Body(packet)), Hex(Block(head) + Block(reply.SerializeAsString())));
  EXPECT_EQ(packet.GetCmd(), proto::RspJoinRoom);
  // Packet header, head prefix, head, message prefix and message, 38 bytes in all. The message
  // takes 11 because protobuf writes a negative number such as -15 as a ten-byte varint after its
  // one-byte tag.
  EXPECT_EQ(packet.GetNativeStream().GetSize(), 6u + 4 + 13 + 4 + 11);
}

// A null message still writes its length prefix, so a receiver can read two blocks from each
// packet. The empty block parses as a message type that has no required fields.
TEST(Envelope, MissingMessageIsAnEmptySecondBlock) {
  vantor2::Stream packet;
  ASSERT_TRUE(
      envelope::Pack(proto::NotifyServerToStop, envelope::AllPlayersHead(7), nullptr, &packet));
  const std::string head = envelope::AllPlayersHead(7).SerializeAsString();
  EXPECT_EQ(Hex(Body(packet)), Hex(Block(head) + Block("")));

  vantor2::Stream received = Received(packet);
  common::head read_head;
  ASSERT_TRUE(envelope::ReadHead(&received, &read_head));
  proto::CProtoReqQuitRoom no_fields;
  EXPECT_TRUE(envelope::ReadMessage(&received, &no_fields));
}

TEST(Envelope, RoundTripGivesBackHeadAndMessage) {
  proto::CProtoReqJoinRoom request;
  request.set_desk_id(123456);
  request.set_club_id(5);
  vantor2::Stream packet;
  ASSERT_TRUE(envelope::Pack(proto::ReqJoinRoom, envelope::PlayerHead(3, 42), &request, &packet));

  // The stream is read in order: ReadHead has to take the first block before ReadMessage can find
  // the second. Nothing may remain after both.
  vantor2::Stream received = Received(packet);
  common::head head;
  ASSERT_TRUE(envelope::ReadHead(&received, &head));
  EXPECT_EQ(head.src().type(), common::emEpType_GameServer);
  EXPECT_EQ(head.src().id(), 3);
  EXPECT_EQ(head.dst().id(0), 42);
  proto::CProtoReqJoinRoom read;
  ASSERT_TRUE(envelope::ReadMessage(&received, &read));
  EXPECT_EQ(read.desk_id(), 123456);
  EXPECT_EQ(read.club_id(), 5);
  EXPECT_EQ(received.Remaining(), 0u);
}

TEST(Envelope, IncompleteMessagesAreSentAsTheyAre) {
  // The Big Pineapple room never sets the required m_factor.
  proto_bigpinea::CProtoRspShowCardBP cards;
  cards.set_m_seatno(2);
  cards.set_m_status(1);
  vantor2::Stream packet;
  ASSERT_TRUE(
      envelope::Pack(proto_bigpinea::RspShowCardBP, envelope::PlayerHead(7, 9), &cards, &packet));

  vantor2::Stream received = Received(packet);
  common::head head;
  ASSERT_TRUE(envelope::ReadHead(&received, &head));
  // The block is taken out raw and parsed with ParsePartialFromString, since a normal protobuf
  // parse fails when a required field is missing.
  std::string block;
  received.ReadBinary(block);
  proto_bigpinea::CProtoRspShowCardBP read;
  ASSERT_TRUE(read.ParsePartialFromString(block));
  EXPECT_EQ(read.m_seatno(), 2);
  EXPECT_FALSE(read.has_m_factor());
}

// Pack does not check required fields, but ReadMessage does, so an incomplete request is sent
// successfully and only fails on the receiving side.
TEST(Envelope, MessageMissingARequiredFieldDoesNotRead) {
  proto::CProtoReqJoinRoom empty;
  vantor2::Stream packet;
  ASSERT_TRUE(envelope::Pack(proto::ReqJoinRoom, envelope::PlayerHead(7, 9), &empty, &packet));
  vantor2::Stream received = Received(packet);
  common::head head;
  ASSERT_TRUE(envelope::ReadHead(&received, &head));
  proto::CProtoReqJoinRoom read;
  EXPECT_FALSE(envelope::ReadMessage(&received, &read));
}

TEST(Envelope, HeadThatDoesNotParseIsRefused) {
  const std::string good = envelope::PlayerHead(7, 9).SerializeAsString();
  common::head source_only;
  source_only.mutable_src()->set_type(common::emEpType_Client);
  source_only.mutable_src()->set_id(9);
  struct Case {
    const char* what;
    std::string body;
  };
  // The cases break the body at different depths: the prefix itself, the block it announces, then
  // the protobuf inside. Block(good).substr(0, 10) announces 12 bytes but leaves 6 after the
  // prefix, while the truncated protobuf has a correct prefix around only 5 bytes of the head. The
  // explicit length of 2 keeps the zero byte in the string.
  const Case cases[] = {
      {"empty body", ""},
      {"length prefix cut short", std::string("\x0d\x00", 2)},
      {"empty head block", Block("")},
      {"block longer than the body", Block(good).substr(0, 10)},
      {"truncated protobuf", Block(good.substr(0, 5))},
      {"head without a destination", Block(source_only.SerializePartialAsString())},
      {"garbage", Block("\xff\xff\xff")},
  };
  for (const Case& c : cases) {
    vantor2::Stream packet = RawPacket(c.body);
    common::head head;
    head.mutable_src()->set_id(77);  // a stale value from the previous packet
    EXPECT_FALSE(envelope::ReadHead(&packet, &head)) << c.what;
  }
  // A sound head built by the same helpers is accepted, so the refusals above come from the bodies
  // and not from the way the packets are made.
  vantor2::Stream packet = RawPacket(Block(good) + Block(""));
  common::head head;
  EXPECT_TRUE(envelope::ReadHead(&packet, &head));
}

TEST(Envelope, EnvelopeLargerThanOnePacketIsRefusedBeforeWriting) {
  const common::head head = envelope::LoggerHead();
  const size_t head_size = head.ByteSizeLong();
  // Envelope overhead: packet header, two length prefixes, the head; the message then takes a
  // 1-byte tag and a 2-byte length before its text.
  const size_t room = vantor2::PACKET_BUFFER_SIZE - 6 - 4 - head_size - 4 - 3;
  proto::CProtoReqWriteLog record;
  record.set_sql(std::string(room, 'x'));

  vantor2::Stream fits;
  ASSERT_TRUE(envelope::Pack(proto::ReqWriteLog, head, &record, &fits));
  EXPECT_EQ(fits.GetNativeStream().GetSize(), vantor2::PACKET_BUFFER_SIZE);

  record.set_sql(std::string(room + 1, 'x'));
  // Starts with another command, so that the checks below can tell whether the refused Pack
  // touched the stream. It has to keep that command and hold nothing but its header.
  vantor2::Stream refused(int16_t{proto::ReqHeartbeat});
  testsupport::LogCapture log;
  EXPECT_FALSE(envelope::Pack(proto::ReqWriteLog, head, &record, &refused));
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "(ERROR) Pack|envelope too large, cmd:=3001"), 1)
      << log.Dump();
  EXPECT_EQ(refused.GetCmd(), proto::ReqHeartbeat);
  EXPECT_EQ(refused.GetNativeStream().GetSize(), vantor2::Stream::PACKET_HEADER_SIZE);
}

}  // namespace
