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

// Receives the packets of a parse one by one, each as soon as it is complete.
class PacketSink {
 public:
  // Takes `packet`; false stops the parse at once, the rest of its input unread.
  virtual bool Take(NativeStreamPtr packet) = 0;

 protected:
  ~PacketSink() = default;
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
  virtual bool ReadStream(const char* data, size_t size, Streams& out);
  // Consumes the bytes as ReadStream does but hands each packet to `sink` as soon as it is
  // cut, so that it can be dealt with, and its buffer reused, before the next one is made.
  // The parser is between packets whenever the sink runs, so the sink may Clear it.
  virtual void Parse(const char* data, size_t size, PacketSink& sink) = 0;
};

// The state machine shared by both framings: find the magic pair, collect the header, refuse
// a body length the buffer cannot hold, collect the body, emit.
class FramedParser : public ProtocolParserInterface {
 public:
  void Clear() override;
  void Parse(const char* data, size_t size, PacketSink& sink) override;

 protected:
  FramedParser(char magic0, char magic1, size_t header_size);
  // Whether the complete packet at `packet` (header, then `body` bytes) is to be emitted rather
  // than dropped.
  virtual bool Accept(const char* /*packet*/, size_t /*body*/) { return true; }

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
  // The body length in the header at `header`; above max_body_size_ when no packet that size
  // fits the buffer.
  size_t BodyLength(const char* header) const;
  // True, with the body length, when a whole packet starts at `data` and ends by `end`.
  bool WholePacketAt(const char* data, const char* end, size_t* body) const;
  // Copies an accepted packet into a new buffer and hands it on; the sink's answer.
  bool Emit(const char* packet, size_t body, PacketSink& sink);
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
  bool Accept(const char* packet, size_t body) override;
};

// No framing: the input is emitted in chunks of at most PACKET_BUFFER_SIZE bytes.
class NullParser : public ProtocolParserInterface {
 public:
  void Clear() override {}
  void Parse(const char* data, size_t size, PacketSink& sink) override;
};

}  // namespace vantor2
