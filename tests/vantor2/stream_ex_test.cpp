// The extended packet: header layout, sequence numbers, flagged byte blocks and hostile blocks.

#include <gtest/gtest.h>
#include <snappy.h>

#include "packet_bytes.h"
#include "vantor2/crc32.h"
#include "vantor2/stream2.h"

namespace vantor2 {
namespace {

using vantor2_test::Bytes;
using vantor2_test::Hex;
using vantor2_test::Le;
using vantor2_test::Received;
using vantor2_test::ToHex;

// A received extended packet whose body is `body` (header fields are not looked at by reads).
StreamEx ReceivedEx(const std::string& body) {
  // The read position counts from the start of the body, so the zeroed header does not show up in
  // the positions tests expect.
  return StreamEx(Received(std::string(StreamEx::PACKET_HEADER_SIZE, '\0') + body));
}

TEST(StreamExTest, HeaderCarriesLengthCommandSequenceAndCrc) {
  StreamEx stream(100);
  stream.Write("123456789", 9);
  stream.End();
  const std::string bytes = Bytes(stream.GetNativeStream());
  // 14 header bytes and 9 raw body bytes.
  ASSERT_EQ(bytes.size(), 23u);
  EXPECT_EQ(ToHex(bytes.substr(0, 6)), "0a 0d 09 00 64 00");
  // The number depends on how many packets were begun before, so it is compared with the stream's
  // own and not with a constant.
  EXPECT_EQ(bytes.substr(6, 4), Le(stream.GetSequence()));
  // The CRC 0xCBF43926 of the body, lowest byte first.
  EXPECT_EQ(ToHex(bytes.substr(10, 4)), "26 39 f4 cb");
  EXPECT_EQ(stream.GetCmd(), 100);
}

TEST(StreamExTest, PacketsBegunInARowCarryConsecutiveSequenceNumbers) {
  StreamEx first(1);
  StreamEx second(1);
  EXPECT_EQ(second.GetSequence(), first.GetSequence() + 1);
  // Reset begins a new packet: it takes the next number from the counter both streams share and
  // drops the body back to a bare header.
  first.Reset(2);
  EXPECT_EQ(first.GetSequence(), second.GetSequence() + 1);
  EXPECT_EQ(first.GetNativeStream().GetSize(), StreamEx::PACKET_HEADER_SIZE);
}

TEST(StreamExTest, BlocksUpTo512BytesAreRawLargerAreCompressed) {
  for (size_t size : {0u, 1u, 512u, 513u, 16000u}) {
    std::string block(size, '\0');
    // A pattern repeating every 13 bytes compresses well, so a compressed block must come out
    // shorter than its input.
    for (size_t i = 0; i < size; ++i) block[i] = static_cast<char>(i % 13);
    StreamEx out(1);
    out.WriteBinary(block);
    out.End();
    const std::string body = Bytes(out.GetNativeStream()).substr(StreamEx::PACKET_HEADER_SIZE);
    if (size <= 512) {
      // A raw block is a zero flag, a four-byte count and the bytes themselves, so an empty one
      // still takes five bytes.
      EXPECT_EQ(body, Hex("00") + Le<uint32_t>(size) + block) << size;
    } else {
      EXPECT_EQ(body[0], 1) << size;
      EXPECT_LT(body.size(), size) << size;
    }
    StreamEx in(Received(Bytes(out.GetNativeStream())));
    std::string read = "old";
    EXPECT_EQ(in.ReadBinary(read), size) << size;
    // For an empty block the returned 0 looks the same as a refusal, and the content of the string
    // is left unchecked.
    if (size > 0) {
      EXPECT_EQ(read, block) << size;
    }
    EXPECT_EQ(in.Remaining(), 0u) << size;
  }
}

TEST(StreamExTest, RefusedBlocks) {
  std::string valid;
  snappy::Compress("abcdefgh", 8, &valid);
  // A snappy preamble claiming 17 MiB, then a literal that is far too short.
  const std::string huge = Hex("80 80 80 11") + Hex("00 61");
  // read_pos tells how far the read got before it gave up: 1 is past the flag, 5 past flag and
  // count, more past the block as well. An incomplete count is not consumed. Where keeps_data is
  // false the test makes no claim about the string.
  struct Case {
    const char* name;
    std::string body;
    size_t read_pos;
    bool keeps_data;
  };
  // In the corrupt case 1 flag byte, 4 count bytes and 4 block bytes are consumed, which gives 9.
  // The 4 GiB case has a 7-byte block and ends at 12.
  const Case cases[] = {
      {"no byte left", "", 0, true},
      {"raw, count one past the end", Hex("00 03 00 00 00 61 62"), 5, true},
      {"raw, count 0", Hex("00 00 00 00 00"), 5, true},
      {"raw, 3 count bytes", Hex("00 01 00 00"), 1, true},
      {"unknown flag reads raw, count past end", Hex("07 09 00 00 00"), 5, true},
      {"snappy, 3 count bytes", Hex("01 01 00 00"), 1, false},
      {"snappy, count 0", Hex("01 00 00 00 00"), 5, false},
      {"snappy, count past the end", Hex("01") + Le<uint32_t>(valid.size() + 1) + valid, 5, false},
      {"snappy, corrupt", Hex("01 04 00 00 00 ff ff ff ff"), 9, false},
      {"snappy, claims more than the cap", Hex("01") + Le<uint32_t>(huge.size()) + huge,
       5 + huge.size(), false},
      // Decompressing this unchecked would first allocate the 4 GiB it claims.
      {"snappy, claims 4 GiB", Hex("01 07 00 00 00 ff ff ff ff 0f 00 61"), 12, false},
  };
  for (const Case& c : cases) {
    StreamEx in = ReceivedEx(c.body);
    std::string data = "kept";
    EXPECT_EQ(in.ReadBinary(data), 0u) << c.name;
    EXPECT_EQ(in.get_read_pos(), c.read_pos) << c.name;
    if (c.keeps_data) {
      EXPECT_EQ(data, "kept") << c.name;
    }
  }
}

TEST(StreamExTest, UnknownFlagWithAFittingCountReadsRaw) {
  // Flag 5 is neither raw nor snappy, and the count of 2 matches the two bytes left.
  StreamEx in = ReceivedEx(Hex("05 02 00 00 00 61 62"));
  std::string data;
  EXPECT_EQ(in.ReadBinary(data), 2u);
  EXPECT_EQ(data, "ab");
}

TEST(StreamExTest, StringsAndIntegersUseTheStandardEncodings) {
  StreamEx out(3);
  out.Write(std::string("ab"));
  out.Write(5);
  out.End();
  // The string's length of 3 counts its closing NUL. The integer takes four bytes, lowest first.
  EXPECT_EQ(ToHex(Bytes(out.GetNativeStream()).substr(14)), "03 00 00 00 61 62 00 05 00 00 00");
  // The checksum covers the 11 body bytes, 4 + 3 + 4, and leaves out the header.
  EXPECT_EQ(out.GetChecksum(), Crc32(Hex("03 00 00 00 61 62 00 05 00 00 00").data(), 11));
}

}  // namespace
}  // namespace vantor2
