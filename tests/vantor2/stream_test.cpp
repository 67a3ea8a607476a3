// The standard packet: header bytes, field encodings, the 16384-byte limit and reads past the end.

#include "vantor2/stream.h"

#include <gtest/gtest.h>

#include <functional>

#include "packet_bytes.h"
#include "support/log_capture.h"

namespace vantor2 {
namespace {

using vantor2_test::Bytes;
using vantor2_test::Hex;
using vantor2_test::Le;
using vantor2_test::Received;
using vantor2_test::ToHex;

// Cuts off the header, so it also works before End() has filled in the length. The stream needs
// its header already: substr() throws on a packet shorter than six bytes, such as a
// default-constructed Stream.
std::string BodyOf(const Stream& stream) {
  return Bytes(stream.GetNativeStream()).substr(Stream::PACKET_HEADER_SIZE);
}

TEST(StreamTest, EmptyPacketIsTheSixHeaderBytes) {
  Stream stream(100);
  stream.End();
  // Little-endian fields follow the two fixed bytes 51 53: the body length, 0 here, then the
  // command, 100 = 0x64. The length leaves out the header itself.
  EXPECT_EQ(ToHex(Bytes(stream.GetNativeStream())), "51 53 00 00 64 00");
  EXPECT_EQ(stream.GetCmd(), 100);
}

TEST(StreamTest, IntAndStringGiveLengthAndBody) {
  Stream stream(-2);
  stream.Write(1);
  stream.Write(std::string("ab"));
  stream.End();
  // The int takes 4 bytes and the string 4 + 3, so the length is 11 = 0x0b. The string's count of
  // 3 includes its closing NUL, and the command -2 is stored as the two bytes fe ff.
  EXPECT_EQ(ToHex(Bytes(stream.GetNativeStream())),
            "51 53 0b 00 fe ff 01 00 00 00 03 00 00 00 61 62 00");
}

TEST(StreamTest, FieldEncodings) {
  struct Case {
    const char* name;
    std::function<void(Stream&)> write;
    std::string body;
  };
  // A string's count includes the NUL written after it, while a block's count is the bare data
  // size, so an empty string takes five bytes and an empty block four. The long case expects eight
  // bytes and so relies on a 64-bit long.
  const Case cases[] = {
      {"signed char", [](Stream& s) { s.Write(static_cast<signed char>(-1)); }, "ff"},
      {"short", [](Stream& s) { s.Write(static_cast<short>(0x1234)); }, "34 12"},
      {"int", [](Stream& s) { s.Write(-2); }, "fe ff ff ff"},
      {"unsigned int", [](Stream& s) { s.Write(0x80000001u); }, "01 00 00 80"},
      {"long", [](Stream& s) { s.Write(0x0102030405060708L); }, "08 07 06 05 04 03 02 01"},
      {"string abc", [](Stream& s) { s.Write(std::string("abc")); }, "04 00 00 00 61 62 63 00"},
      {"empty string", [](Stream& s) { s.Write(std::string()); }, "01 00 00 00 00"},
      {"block with NUL", [](Stream& s) { s.WriteBinary(std::string("a\0b", 3)); },
       "03 00 00 00 61 00 62"},
      {"empty block", [](Stream& s) { s.WriteBinary("", 0); }, "00 00 00 00"},
  };
  for (const Case& c : cases) {
    Stream stream(1);
    c.write(stream);
    // Passing the expected text through Hex() and back gives both sides the same format, and a
    // mismatch prints as readable hex.
    EXPECT_EQ(ToHex(BodyOf(stream)), ToHex(Hex(c.body))) << c.name;
  }
}

TEST(StreamTest, FillsToExactlyTheBufferAndRefusesOneByteMore) {
  testsupport::LogCapture log;
  Stream stream(100);
  // 16384 - 6 = 16378 bytes. Write(data, size) puts no count in front, so this body ends exactly
  // at the limit.
  const std::string body(PACKET_BUFFER_SIZE - Stream::PACKET_HEADER_SIZE, 'x');
  ASSERT_TRUE(stream.Write(body.data(), body.size()));
  EXPECT_EQ(stream.GetNativeStream().GetSize(), 16384u);
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "buffer is full"), 0);

  // A refusal shows in three ways: the false result, the unchanged size and one log line naming
  // the command.
  EXPECT_FALSE(stream.Write("y", 1));
  EXPECT_EQ(stream.GetNativeStream().GetSize(), 16384u);
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "BasicStream::Write, FAILED. cmd:=100, buffer is full!"),
            1)
      << log.Dump();
  stream.End();
  // Bytes 2 and 3 are the length field. 16378 is 0x3ffa, so the refused byte was not counted.
  EXPECT_EQ(ToHex(Bytes(stream.GetNativeStream()).substr(2, 2)), "fa 3f");  // 16378
}

TEST(StreamTest, RefusedWriteIsWholeAndLaterSmallerWritesStillFit) {
  testsupport::LogCapture log;
  Stream stream(7);
  // Leaves exactly three bytes free: 6 + 16375 = 16381 of 16384.
  const std::string filler(PACKET_BUFFER_SIZE - Stream::PACKET_HEADER_SIZE - 3, 'x');
  stream.Write(filler.data(), filler.size());

  stream.Write(42);  // 4 bytes into 3: nothing of it is written
  EXPECT_EQ(stream.GetNativeStream().GetSize(), 16381u);
  // Two bytes and then one byte fill the gap of three, which shows that a refusal does not block
  // the stream for later writes.
  stream.Write(static_cast<short>(7));
  stream.Write(static_cast<signed char>(8));
  EXPECT_EQ(stream.GetNativeStream().GetSize(), 16384u);
  // If part of the refused 42 had been stored, 2a would stand first here.
  EXPECT_EQ(ToHex(BodyOf(stream).substr(filler.size())), "07 00 08");
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "cmd:=7, buffer is full!"), 1);
}

TEST(StreamTest, ReceivedPacketReadsBackInOrder) {
  Stream out(300);
  out.Write(static_cast<signed char>(-5));
  out.Write(static_cast<short>(-300));
  out.Write(123456);
  out.Write(4000000000u);
  // Does not fit in 32 bits, just as 4000000000 above does not fit in a signed int, so a field cut
  // short or read with the wrong sign would show.
  out.Write(-9000000000L);
  out.Write(std::string("hello"));
  out.WriteBinary(std::string("\0\1\2", 3));
  out.End();

  // A second stream is built from a copy of the bytes, so nothing but the packet content carries
  // over from the writer.
  Stream in(Received(Bytes(out.GetNativeStream())));
  EXPECT_EQ(in.GetCmd(), 300);
  EXPECT_EQ(in.Read<signed char>(), -5);
  EXPECT_EQ(in.Read<short>(), -300);
  EXPECT_EQ(in.Read<int>(), 123456);
  EXPECT_EQ(in.Read<unsigned int>(), 4000000000u);
  EXPECT_EQ(in.Read<long>(), -9000000000L);
  EXPECT_EQ(in.Read<std::string>(), "hello");
  std::string block;
  EXPECT_EQ(in.ReadBinary(block), 3u);
  EXPECT_EQ(block, std::string("\0\1\2", 3));
  EXPECT_EQ(in.Remaining(), 0u);
  // With the body used up, a read by value gives 0 rather than failing loudly, so a caller can't
  // tell this from a stored 0.
  EXPECT_EQ(in.Read<int>(), 0);
}

// Each case reads one field from a received body and checks the value and the read position.
TEST(StreamTest, ReadsPastTheEnd) {
  enum Kind { kIntValue, kIntRef, kString, kBinary };
  struct Case {
    const char* name;
    std::string body;
    Kind kind;
    std::string expected;  // the int as decimal text, or the string/block read
    size_t read_pos;
  };
  // A number moves the read position only if it is there in full. For strings and blocks the count
  // is consumed first: a count reaching past the end leaves the position at 4, while an incomplete
  // count leaves it at 0. A failed string read empties its target, but a failed or empty block
  // read leaves the target as it was.
  const Case cases[] = {
      {"int from 3 bytes", "01 02 03", kIntValue, "0", 0},
      {"int ref from 3 bytes keeps old value", "01 02 03", kIntRef, "-7", 0},
      {"int exactly", "05 00 00 00", kIntValue, "5", 4},
      {"string count 0", "00 00 00 00 61", kString, "", 4},
      {"string count 1", "01 00 00 00 00", kString, "", 5},
      {"string drops its last byte whatever it is", "03 00 00 00 61 62 63", kString, "ab", 7},
      {"string count one past the end", "04 00 00 00 61 62 00", kString, "", 4},
      {"string with 3 count bytes", "04 00 00", kString, "", 0},
      {"block count one past the end", "04 00 00 00 61 62 63", kBinary, "untouched", 4},
      {"block count 0", "00 00 00 00", kBinary, "untouched", 4},
      {"block with 3 count bytes", "01 00 00", kBinary, "untouched", 0},
      {"block exactly", "02 00 00 00 00 61", kBinary, std::string("\0a", 2), 6},
  };
  for (const Case& c : cases) {
    // The length field says 0 in each case and the fields are still read, so it is the received
    // bytes that limit a read, not the header. The expected positions count from the start of the
    // body.
    Stream stream(Received(Hex("51 53 00 00 01 00") + Hex(c.body)));
    std::string got;
    switch (c.kind) {
      case kIntValue:
        got = std::to_string(stream.Read<int>());
        break;
      case kIntRef: {
        int value = -7;
        EXPECT_FALSE(stream.Read(value)) << c.name;
        got = std::to_string(value);
        break;
      }
      case kString:
        // Starts non-empty so that the cases expecting an empty string prove the target was really
        // overwritten.
        got = "garbage";
        stream.Read(got);
        break;
      case kBinary: {
        got = "untouched";
        const size_t length = stream.ReadBinary(got);
        // The expected text "untouched" doubles as the mark for a read that must return length 0.
        EXPECT_EQ(length, c.expected == "untouched" ? 0u : c.expected.size()) << c.name;
        break;
      }
    }
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(stream.get_read_pos(), c.read_pos) << c.name;
  }
}

TEST(StreamTest, ShortReadLeavesBytesForSmallerFields) {
  Stream stream(Received(Hex("51 53 03 00 01 00 01 02 03")));
  // Four bytes are wanted and three are there, so the position stays at 0 and the next two reads
  // get 01 02 as 0x0201 and then 03.
  EXPECT_EQ(stream.Read<int>(), 0);
  EXPECT_EQ(stream.Read<short>(), 0x0201);
  EXPECT_EQ(stream.Read<signed char>(), 3);
  EXPECT_EQ(stream.Remaining(), 0u);
}

TEST(StreamTest, ResetDiscardsTheBody) {
  Stream stream(5);
  stream.Write(99);
  // Moves the read position to 4, so that the check for 0 after Reset() means something.
  stream.Read<int>();
  stream.Reset(6);
  EXPECT_EQ(stream.GetNativeStream().GetSize(), 6u);
  EXPECT_EQ(stream.get_read_pos(), 0u);
  EXPECT_EQ(stream.GetCmd(), 6);
  stream.Write(11);
  // Finds 11 only if both ends were rewound: the write starts right after the new header and the
  // read starts there too.
  EXPECT_EQ(stream.Read<int>(), 11);
}

TEST(StreamTest, KeptPacketObjectIsEmptyUntilReset) {
  Stream stream;
  // A default-constructed stream has no header at all, unlike Stream(cmd). Reset() is what writes
  // one and makes the object usable for a packet.
  EXPECT_EQ(stream.GetNativeStream().GetSize(), 0u);
  EXPECT_EQ(stream.Read<signed char>(), 0);
  stream.Reset(12);
  stream.Write(std::string("x"));
  stream.End();
  EXPECT_EQ(ToHex(Bytes(stream.GetNativeStream())), "51 53 06 00 0c 00 02 00 00 00 78 00");
}

TEST(StreamTest, InsertPutsBytesInFrontOfTheBody) {
  Stream stream(1);
  stream.Write(static_cast<short>(0x0202));
  stream.End();
  // Insert() comes after End() and yet the length reads 3 below, so Insert() itself updates the
  // field from 2 to 3.
  ASSERT_TRUE(stream.Insert("\x01", 1));
  EXPECT_EQ(ToHex(Bytes(stream.GetNativeStream())), "51 53 03 00 01 00 01 02 02");
}

TEST(StreamTest, InsertIntoAFullPacketIsRefused) {
  testsupport::LogCapture log;
  Stream stream(2);
  const std::string body(PACKET_BUFFER_SIZE - Stream::PACKET_HEADER_SIZE, 'x');
  stream.Write(body.data(), body.size());
  EXPECT_FALSE(stream.Insert("y", 1));
  EXPECT_EQ(BodyOf(stream), body);
  // A refused Insert() logs the same text as a refused Write(), so the log alone does not tell the
  // two apart.
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "BasicStream::Write, FAILED. cmd:=2, buffer is full!"),
            1);
}

TEST(StreamTest, StreamsOverOneBufferShareIt) {
  Stream writer(3);
  Stream reader(writer.GetNativeStreamPtr());
  writer.Write(77);
  // Read without End(): the value is visible to the second stream as soon as it is written to the
  // shared buffer.
  EXPECT_EQ(reader.Read<int>(), 77);
  // One owner per stream. The getter adds none of its own, or the count would be 3.
  EXPECT_EQ(writer.GetNativeStreamPtr().use_count(), 2);
}

}  // namespace
}  // namespace vantor2
