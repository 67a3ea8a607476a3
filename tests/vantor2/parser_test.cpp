// Both framings' parsers: whole and split packets, resynchronisation, body length limits, CRC
// checks, and random packets cut at random points.

#include "vantor2/parser.h"

#include <gtest/gtest.h>

#include <boost/crc.hpp>
#include <memory>
#include <random>

#include "packet_bytes.h"
#include "support/log_capture.h"
#include "vantor2/crc32.h"
#include "vantor2/stream.h"
#include "vantor2/stream2.h"

namespace vantor2 {
namespace {

using vantor2_test::Bytes;
using vantor2_test::Hex;
using vantor2_test::Le;
using vantor2_test::ToHex;

// Write with a pointer and a size puts the body in raw, with no length in front, so the test knows
// each byte on the wire. The 6-byte header is the magic QS, a two-byte body length and a two-byte
// command: (7, "hello") gives 51 53 05 00 07 00 and then the five letters.
std::string StandardPacket(int16_t cmd, const std::string& body) {
  Stream stream(cmd);
  stream.Write(body.data(), body.size());
  stream.End();
  return Bytes(stream.GetNativeStream());
}

// Each packet takes a fresh sequence number into its 14-byte header, so two calls with the same
// arguments give different bytes. A test must compare against the very string it fed, not against
// a rebuilt one.
std::string ExtendedPacket(int16_t cmd, const std::string& body) {
  StreamEx stream(cmd);
  stream.Write(body.data(), body.size());
  stream.End();
  return Bytes(stream.GetNativeStream());
}

// A header that claims `body_length` bytes, with no body behind it.
std::string StandardHeader(uint16_t body_length) { return "QS" + Le(body_length) + Le<int16_t>(1); }
// Sequence 1 and CRC 0 are mere fillers: the cases use this header for a body length that is
// refused, 16371, one byte more than fits behind 14 header bytes in a 16384-byte buffer.
std::string ExtendedHeader(uint16_t body_length) {
  return Hex("0a 0d") + Le(body_length) + Le<int16_t>(1) + Le<uint32_t>(1) + Le<uint32_t>(0);
}

// Feeds a parser chunk by chunk and keeps what came out of each call.
class Feeder {
 public:
  // The factory returns a raw pointer, which parser_ owns from here on.
  explicit Feeder(ParserType type) : parser_(ProtocolParserInterface::CreateObject(type)) {}

  // The packets completed by this chunk, as bytes; checks the call's result agrees.
  std::vector<std::string> Feed(const std::string& chunk) {
    // A new list for each call, so that what it holds afterwards was completed by this chunk
    // alone. The check of the call's result relies on it starting empty.
    ProtocolParserInterface::Streams out;
    const bool ready = parser_->ReadStream(chunk.data(), chunk.size(), out);
    EXPECT_EQ(ready, !out.empty());
    std::vector<std::string> packets;
    for (const auto& packet : out) packets.push_back(Bytes(*packet));
    all_.insert(all_.end(), packets.begin(), packets.end());
    return packets;
  }
  const std::vector<std::string>& all() const { return all_; }

 private:
  std::unique_ptr<ProtocolParserInterface> parser_;
  // Grows over all calls, while the parser keeps its part packet between them.
  std::vector<std::string> all_;
};

// emitted_per_call has one entry per chunk, packets has the bytes expected over all chunks
// together. A packet cut in two chunks therefore reads {0, 1} with a single entry in packets.
struct ParseCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<size_t> emitted_per_call;
  std::vector<std::string> packets;
};

// Each case gets its own Feeder, so a part packet left by one case, as in "nothing yet", cannot
// reach the next.
void RunCases(ParserType type, const std::vector<ParseCase>& cases) {
  for (const ParseCase& c : cases) {
    Feeder feeder(type);
    std::vector<size_t> emitted;
    for (const std::string& chunk : c.chunks) emitted.push_back(feeder.Feed(chunk).size());
    EXPECT_EQ(emitted, c.emitted_per_call) << c.name;
    // Guards the indexing below. A failure here returns from this helper, so the cases after it do
    // not run.
    ASSERT_EQ(feeder.all().size(), c.packets.size()) << c.name;
    for (size_t i = 0; i < c.packets.size(); ++i) {
      EXPECT_EQ(ToHex(feeder.all()[i]), ToHex(c.packets[i])) << c.name << " packet " << i;
    }
  }
}

// Cuts the input at every possible place, so the parser has to carry its state across each byte of
// header and body.
std::vector<std::string> OneBytePerChunk(const std::string& bytes) {
  std::vector<std::string> chunks;
  for (char c : bytes) chunks.emplace_back(1, c);
  return chunks;
}

TEST(ProtocolParserTest, Framing) {
  // Body length 0 and command 0x64, which is 100: the header alone is a complete packet.
  const std::string empty = Hex("51 53 00 00 64 00");
  const std::string a = StandardPacket(7, "hello");
  // 300 is 0x012c, so both length bytes count. Cut after 3 bytes, the packet is split between
  // them.
  const std::string b = StandardPacket(-3, std::string(300, '\0'));
  // 16378 body bytes and 6 header bytes fill the 16384-byte buffer exactly.
  const std::string largest = StandardPacket(9, std::string(16378, 'z'));
  std::vector<size_t> sixth_call(6, 0);
  sixth_call[5] = 1;
  // In the Q Q S case the second Q is used up as the failed match for S and is not tried again as
  // a new start, so the S behind it finds no Q and the packet is lost. A refused length costs only
  // its own header: the packet behind it still comes out.
  RunCases(BIN_FORMAT_PARSER,
           {
               {"empty body", {empty}, {1}, {empty}},
               {"one byte per call", OneBytePerChunk(empty), sixth_call, {empty}},
               {"two packets, second cut after 3 bytes",
                {a + b.substr(0, 3), b.substr(3)},
                {1, 1},
                {a, b}},
               {"split inside the body", {b.substr(0, 100), b.substr(100)}, {0, 1}, {b}},
               {"one skipped byte", {Hex("00") + a}, {1}, {a}},
               {"Q Q S loses the packet at the second Q", {Hex("51") + empty}, {0}, {}},
               {"garbage then packets", {"xyzQ!" + a + "S" + b}, {2}, {a, b}},
               {"largest body", {largest}, {1}, {largest}},
               {"body 16379 skipped", {StandardHeader(16379) + a}, {1}, {a}},
               {"body 0xFFFF skipped", {StandardHeader(0xFFFF) + a}, {1}, {a}},
               {"nothing yet", {a.substr(0, 5)}, {0}, {}},
           });
}

TEST(ProtocolParserExTest, Framing) {
  const std::string a = ExtendedPacket(7, "hello");
  const std::string b = ExtendedPacket(8, std::string(1000, 'b'));
  const std::string largest = ExtendedPacket(9, std::string(16370, 'z'));
  std::string corrupt = ExtendedPacket(10, "123456789");
  // Index 16 is the third body byte, behind 14 header bytes: '3' becomes '2' while the header
  // keeps the CRC of the original body.
  corrupt[16] ^= 1;
  RunCases(STREAMEX_PARSER,
           {
               {"whole packet", {a}, {1}, {a}},
               {"one byte per call",
                OneBytePerChunk(a),
                [&] {
                  // Only the last byte completes the packet, so every call but the final one must
                  // emit nothing.
                  std::vector<size_t> v(a.size(), 0);
                  v.back() = 1;
                  return v;
                }(),
                {a}},
               {"split header and body", {a + b.substr(0, 10), b.substr(10)}, {1, 1}, {a, b}},
               {"standard magic is garbage here", {StandardPacket(1, "x") + a}, {1}, {a}},
               {"largest body", {largest}, {1}, {largest}},
               {"body 16371 skipped", {ExtendedHeader(16371) + a}, {1}, {a}},
               {"corrupt body dropped", {corrupt + a}, {1}, {a}},
           });
}

TEST(ProtocolParserExTest, CrcMismatchIsLogged) {
  testsupport::LogCapture log;
  std::string packet = ExtendedPacket(1, "123456789");
  // Index 14 is the first byte behind the header, whose CRC still belongs to 123456789.
  packet[14] = '0';  // the body now reads 023456789
  Feeder feeder(STREAMEX_PARSER);
  EXPECT_TRUE(feeder.Feed(packet).empty());
  // The header's checksum is logged first, then the one computed over the body as received, both
  // in decimal.
  const std::string expected = "CRCCheck, FAILED. checksum:=" + std::to_string(0xCBF43926u) +
                               ", check:=" + std::to_string(Crc32("023456789", 9));
  EXPECT_EQ(log.Count(google::GLOG_INFO, expected), 1) << log.Dump();
}

TEST(Crc32Test, CheckValue) {
  // 0xCBF43926 is the well-known CRC-32 check value for these nine digits.
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
}

// The eight-bytes-at-a-time loop against Boost's reference at every length and alignment.
TEST(Crc32Test, MatchesBoostCrc32) {
  std::mt19937 rng(7);
  std::string data(300, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  // Eight start offsets cover each position within an eight-byte word.
  for (size_t offset = 0; offset < 8; ++offset) {
    // The step grows with the size: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on.
    for (size_t size = 0; offset + size <= data.size(); size += 1 + size / 8) {
      boost::crc_32_type reference;
      reference.process_bytes(data.data() + offset, size);
      ASSERT_EQ(Crc32(data.data() + offset, size), reference.checksum())
          << "offset " << offset << " size " << size;
    }
  }
}

// Random packets, concatenated and cut at random points, come out byte-identical.
void CheckReassembly(ParserType type, std::string (*make)(int16_t, const std::string&),
                     size_t max_body) {
  // The seed fixes bodies, commands and cuts, so a failure can be repeated from the seed in its
  // message.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> packets;
    std::string wire;
    for (int i = 0; i < 40; ++i) {
      // Mostly small bodies, some at and near the largest.
      const size_t size = rng() % 4 == 0 ? max_body - rng() % 3 : rng() % 600;
      std::string body(size, '\0');
      for (char& c : body) c = static_cast<char>(rng());
      packets.push_back(make(static_cast<int16_t>(rng()), body));
      wire += packets.back();
    }
    Feeder feeder(type);
    for (size_t pos = 0; pos < wire.size();) {
      // A chunk has 1 to 20000 bytes, capped at what is left. It can thus end inside a header or
      // hold more than one whole packet.
      const size_t len = std::min<size_t>(wire.size() - pos, 1 + rng() % 20000);
      feeder.Feed(wire.substr(pos, len));
      pos += len;
    }
    ASSERT_EQ(feeder.all().size(), packets.size()) << "seed " << seed;
    for (size_t i = 0; i < packets.size(); ++i) {
      ASSERT_EQ(feeder.all()[i], packets[i]) << "seed " << seed << " packet " << i;
    }
  }
}

TEST(ProtocolParserTest, RandomReassembly) {
  CheckReassembly(BIN_FORMAT_PARSER, StandardPacket, 16378);
}

TEST(ProtocolParserExTest, RandomReassembly) {
  CheckReassembly(STREAMEX_PARSER, ExtendedPacket, 16370);
}

// With no framing to look for, the parser emits the tail at once instead of waiting for more:
// 20000 bytes give packets of 16384 and 3616.
TEST(NullParserTest, CutsInputIntoBufferSizedPackets) {
  std::string input(20000, '\0');
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 7);
  Feeder feeder(NULL_PARSER);
  const auto packets = feeder.Feed(input);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0], input.substr(0, 16384));
  EXPECT_EQ(packets[1], input.substr(16384));
  EXPECT_TRUE(feeder.Feed("").empty());
}

TEST(ParserFactoryTest, CreatesOneParserPerType) {
  std::unique_ptr<ProtocolParserInterface> standard(
      ProtocolParserInterface::CreateObject(BIN_FORMAT_PARSER));
  std::unique_ptr<ProtocolParserInterface> extended(
      ProtocolParserInterface::CreateObject(STREAMEX_PARSER));
  std::unique_ptr<ProtocolParserInterface> null(ProtocolParserInterface::CreateObject(NULL_PARSER));
  EXPECT_NE(dynamic_cast<ProtocolParser*>(standard.get()), nullptr);
  EXPECT_NE(dynamic_cast<ProtocolParserEx*>(extended.get()), nullptr);
  EXPECT_NE(dynamic_cast<NullParser*>(null.get()), nullptr);
  // The value 3 stands for no parser, and the factory answers with null.
  EXPECT_EQ(ProtocolParserInterface::CreateObject(static_cast<ParserType>(3)), nullptr);
}

TEST(ProtocolParserTest, ClearDropsAPartPacket) {
  std::unique_ptr<ProtocolParserInterface> parser(
      ProtocolParserInterface::CreateObject(BIN_FORMAT_PARSER));
  const std::string a = StandardPacket(1, "abc");
  ProtocolParserInterface::Streams out;
  // The packet has 9 bytes, 6 of header and 3 of body, so only the final 'c' is missing here. Had
  // Clear kept the first 8, the next call would complete the packet.
  parser->ReadStream(a.data(), 8, out);
  parser->Clear();
  EXPECT_FALSE(parser->ReadStream(a.data() + 8, a.size() - 8, out));
  EXPECT_TRUE(parser->ReadStream(a.data(), a.size(), out));
  ASSERT_EQ(out.size(), 1u);
  // A string starts with a four-byte length, and three bytes cannot hold one, so the read gives an
  // empty string.
  EXPECT_EQ(Stream(out[0]).Read<std::string>(), "");  // body "abc" is raw bytes, not a string
  EXPECT_EQ(Bytes(*out[0]), a);
}

// A sink that keeps the packets it is given and stops the parse after `stop_after` of them.
class StoppingSink : public PacketSink {
 public:
  explicit StoppingSink(size_t stop_after) : stop_after_(stop_after) {}
  bool Take(NativeStreamPtr packet) override {
    taken.push_back(Bytes(*packet));
    // The packet that reaches the limit is still kept: with stop_after 1 the first Take stores it
    // and returns false.
    return taken.size() < stop_after_;
  }
  std::vector<std::string> taken;

 private:
  const size_t stop_after_;
};

// A sink that stops the parse leaves the parser between packets: whatever the sink saw, the
// next input is parsed from a clean start, whole packets and packets split over calls alike.
TEST(ProtocolParserTest, ASinkThatStopsLeavesTheRestUnread) {
  const std::string a = StandardPacket(1, "a"), b = StandardPacket(2, "bb");
  const std::string c = StandardPacket(3, std::string(40, 'c'));
  // The second round splits c inside its header. In the first round the rest is empty, so the last
  // Parse gets no bytes and must add nothing.
  for (const std::string& first_of_next : {c, c.substr(0, 3)}) {
    std::unique_ptr<ProtocolParserInterface> parser(
        ProtocolParserInterface::CreateObject(BIN_FORMAT_PARSER));
    StoppingSink stop_at_first(1);
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // the call. Packet b is dropped with it and must not turn up later.
    parser->Parse((a + b).data(), a.size() + b.size(), stop_at_first);
    EXPECT_EQ(stop_at_first.taken, std::vector<std::string>({a}));

    StoppingSink all(100);
    parser->Parse(first_of_next.data(), first_of_next.size(), all);
    const std::string rest = c.substr(first_of_next.size());
    parser->Parse(rest.data(), rest.size(), all);
    EXPECT_EQ(all.taken, std::vector<std::string>({c}));
  }
}

}  // namespace
}  // namespace vantor2
