// The tracing packet: its trailer of trace number and CRC-32 checks itself.

#include "vantor2/stream_debug.h"

#include <gtest/gtest.h>

#include "packet_bytes.h"
#include "support/log_capture.h"
#include "vantor2/crc32.h"

namespace vantor2 {
namespace {

using vantor2_test::Bytes;
using vantor2_test::Received;

TEST(StreamDebugTest, EndAppendsTraceNumberAndCrcThatCheck) {
  testsupport::LogCapture log;
  StreamDebug out(40);
  out.Write(std::string("payload"));
  out.End();
  const std::string bytes = Bytes(out.GetNativeStream());
  // Behind the header come the string (4 length bytes, 7 letters and a NUL), the trace number and
  // the CRC: 12 + 4 + 4 = 20 bytes.
  const std::string body = bytes.substr(Stream::PACKET_HEADER_SIZE);
  uint32_t id = 0;
  uint32_t crc = 0;
  body.copy(reinterpret_cast<char*>(&id), 4, body.size() - 8);
  body.copy(reinterpret_cast<char*>(&crc), 4, body.size() - 4);
  // The CRC covers the trace number too, but not itself: the first 16 of the 20 bytes.
  EXPECT_EQ(crc, Crc32(body.data(), body.size() - 4));
  // Holds only while no other tracing packet takes a number after End.
  EXPECT_EQ(id, g_trace_id.load());
  EXPECT_EQ(log.Count(google::GLOG_INFO, "@StreamDebug checksum:=" + std::to_string(crc) +
                                             ", id:=" + std::to_string(id)),
            1);

  StreamDebug in(Received(bytes));
  EXPECT_TRUE(in.Checksum());
  EXPECT_EQ(in.Read<std::string>(), "payload");
}

TEST(StreamDebugTest, CorruptedBodyFailsTheCheck) {
  StreamDebug out(41);
  out.Write(12345);
  out.End();
  std::string bytes = Bytes(out.GetNativeStream());
  // Flips one bit of the first body byte: 12345 is 0x3039, so 0x39 becomes 0x29.
  bytes[Stream::PACKET_HEADER_SIZE] ^= 0x10;

  // Starts after End, which logs a checksum line of its own, so the lines found below come from
  // the check.
  testsupport::LogCapture log;
  EXPECT_FALSE(StreamDebug(Received(bytes)).Checksum());
  EXPECT_TRUE(log.Contains("@StreamDebug checksum:=")) << log.Dump();
  EXPECT_TRUE(log.Contains(",  crc32:=")) << log.Dump();
  // Nine bytes leave three of body, too few for the eight-byte trailer.
  EXPECT_FALSE(StreamDebug(Received(bytes.substr(0, 9))).Checksum());
}

}  // namespace
}  // namespace vantor2
