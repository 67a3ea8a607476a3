/*
 * Checks that a protobuf message packed by ProtoToStream comes back unchanged from StreamToProto.
 * The message travels as one binary block behind the command number. Received builds a second
 * Stream on the native stream of the sent one, so a test reads the packet as a receiver would and
 * not through the object that wrote it.
 */
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/wrappers.pb.h>
#include <gtest/gtest.h>

#include <string>

#include "Common/helper.h"

namespace {

// The packet as a receiving link sees it.
vantor2::Stream Received(const vantor2::Stream& sent) {
  return vantor2::Stream(sent.GetNativeStreamPtr());
}

TEST(ProtoPacketTest, MessageTravelsAsOneBlockOfACommandPacket) {
  google::protobuf::StringValue notice;
  notice.set_value("hi");
  const vantor2::Stream packet = ProtoToStream(1001, notice);
  EXPECT_EQ(packet.GetCmd(), 1001);
  // Header, block count, then "\n\x02hi".
  EXPECT_EQ(packet.GetNativeStream().GetSize(), 6u + 4u + 4u);

  vantor2::Stream in = Received(packet);
  google::protobuf::StringValue parsed;
  EXPECT_TRUE(StreamToProto(in, parsed));
  EXPECT_EQ(parsed.value(), "hi");
}

TEST(ProtoPacketTest, EachCallMakesItsOwnPacket) {
  google::protobuf::StringValue first, second;
  first.set_value("one");
  second.set_value("two");
  // Both packets are built before the first is read. If the calls shared a buffer, the first would
  // now hold "two".
  const vantor2::Stream a = ProtoToStream(1, first);
  const vantor2::Stream b = ProtoToStream(2, second);
  vantor2::Stream in = Received(a);
  google::protobuf::StringValue parsed;
  ASSERT_TRUE(StreamToProto(in, parsed));
  EXPECT_EQ(a.GetCmd(), 1);
  EXPECT_EQ(b.GetCmd(), 2);
  EXPECT_EQ(parsed.value(), "one");
}

TEST(ProtoPacketTest, BlockThatIsNotTheMessageFailsToParse) {
  vantor2::Stream garbage(7);
  // A set high bit says that a protobuf number goes on in the next byte, so three 0xff bytes are a
  // field tag that never ends.
  garbage.WriteBinary(std::string("\xff\xff\xff", 3));
  garbage.End();
  vantor2::Stream in = Received(garbage);
  google::protobuf::StringValue parsed;
  EXPECT_FALSE(StreamToProto(in, parsed));

  google::protobuf::UninterpretedOption::NamePart part;  // is_extension is required
  part.set_name_part("x");
  vantor2::Stream partial = Received(ProtoToStream(8, part));
  google::protobuf::UninterpretedOption::NamePart parsed_part;
  // The bytes themselves are well formed, but protobuf refuses a message that lacks a required
  // field, and StreamToProto passes that failure on.
  EXPECT_FALSE(StreamToProto(partial, parsed_part));
}

}  // namespace
