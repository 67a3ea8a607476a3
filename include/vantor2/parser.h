#pragma once
// Parsers cut the bytes a TCP link receives, in pieces of any size, back into whole packets.
// One parser per link, used only by that link's thread; it keeps an unfinished packet between
// calls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vantor2/streambase.h"

namespace vantor2 {

enum ParserType {
  BIN_FORMAT_PARSER = 0,  // standard "QS" framing
  STREAMEX_PARSER = 1,    // extended framing with sequence number and CRC-32
  NULL_PARSER = 2,        // no framing: each chunk of input is a packet
};

enum ParserStatus {
  STATE_PARSER_HEAD_AREA = 0,  // collecting the header
  STATE_PARSER_DATA_AREA = 1,  // collecting the body
};

class ProtocolParserInterface {
 public:
  using Streams = std::vector<NativeStreamPtr>;

  virtual ~ProtocolParserInterface() = default;

  // A new parser in its initial state for `type`, owned by the caller; null for an unknown type.
  static ProtocolParserInterface* CreateObject(ParserType type);

  // Forgets any partly collected packet.
  virtual void Clear() = 0;
  // Consumes all `size` bytes, appending each packet completed on the way to `out` (whole
  // packet, header included). Returns true when `out` is not empty afterwards.
  virtual bool ReadStream(const char* data, size_t size, Streams& out) = 0;
};

// The state machine shared by both framings: find the magic pair, collect the header, refuse
// a body length the buffer cannot hold, collect the body, emit.
class FramedParser : public ProtocolParserInterface {
 public:
  void Clear() override;
  bool ReadStream(const char* data, size_t size, Streams& out) override;

 protected:
  FramedParser(char magic0, char magic1, size_t header_size);
  // Whether the packet just completed in `buffer_` (header_size_ + data_area_size_ bytes) is to
  // be emitted rather than dropped.
  virtual bool Accept() { return true; }

  const char magic0_;
  const char magic1_;
  const size_t header_size_;
  const size_t max_body_size_;

  ParserStatus status_;
  size_t writepos_;
  size_t data_area_size_;
  char buffer_[PACKET_BUFFER_SIZE];

 private:
  // Takes header bytes from [*data, end); returns once the header is complete or input ends.
  void CollectHeader(const char*& data, const char* end);
};

// Standard framing: 'Q' 'S', 6-byte header, body of at most 16378 bytes.
class ProtocolParser : public FramedParser {
 public:
  ProtocolParser();
};

// Extended framing: 0x0A 0x0D, 14-byte header, body of at most 16370 bytes; a packet whose
// CRC-32 does not match its body is dropped with an INFO line.
class ProtocolParserEx : public FramedParser {
 public:
  ProtocolParserEx();

 protected:
  bool Accept() override;
};

// No framing: the input is emitted in chunks of at most PACKET_BUFFER_SIZE bytes.
class NullParser : public ProtocolParserInterface {
 public:
  void Clear() override {}
  bool ReadStream(const char* data, size_t size, Streams& out) override;
};

}  // namespace vantor2
