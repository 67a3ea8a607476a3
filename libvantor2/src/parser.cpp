/*
 * Cuts a received byte stream into packets and hands them to a sink one by one. A framed parser
 * looks for two magic bytes, gathers a fixed-size header, takes the body length from it and then
 * collects that many bytes. A packet that lies whole in the input is taken directly; a partial one
 * waits in buffer_ for the next call, so input may be split anywhere. Subclasses fix the magic
 * pair and header size and can reject a finished packet through Accept. Call Clear before parsing
 * bytes of a new connection, or a leftover partial packet is joined to them.
 */
#include "vantor2/parser.h"

#include <glog/logging.h>

#include <algorithm>

#include "vantor2/crc32.h"
#include "vantor2/stream.h"
#include "vantor2/stream2.h"

namespace vantor2 {

namespace {

// The caller keeps size within PACKET_BUFFER_SIZE: the framed parser through max_body_size_, the
// null parser through the size of its slices.
NativeStreamPtr MakePacket(const char* data, size_t size) {
  NativeStreamPtr packet = NewNativeStream();
  std::memcpy(packet->buffer_, data, size);
  packet->packetsize_ = size;
  return packet;
}

// Gathers the packets of a parse into a list.
class Collector : public PacketSink {
 public:
  explicit Collector(ProtocolParserInterface::Streams& out) : out_(out) {}
  bool Take(NativeStreamPtr packet) override {
    out_.push_back(std::move(packet));
    return true;
  }

 private:
  ProtocolParserInterface::Streams& out_;
};

}  // namespace

ProtocolParserInterface* ProtocolParserInterface::CreateObject(ParserType type) {
  switch (type) {
    case BIN_FORMAT_PARSER:
      return new ProtocolParser();
    case STREAMEX_PARSER:
      return new ProtocolParserEx();
    case NULL_PARSER:
      return new NullParser();
  }
  return nullptr;
}

FramedParser::FramedParser(char magic0, char magic1, size_t header_size)
    : magic0_(magic0),
      magic1_(magic1),
      header_size_(header_size),
      max_body_size_(PACKET_BUFFER_SIZE - header_size),
      status_(STATE_PARSER_HEAD_AREA),
      writepos_(0),
      data_area_size_(0) {}

void FramedParser::Clear() {
  status_ = STATE_PARSER_HEAD_AREA;
  writepos_ = 0;
  data_area_size_ = 0;
}

bool ProtocolParserInterface::ReadStream(const char* data, size_t size, Streams& out) {
  Collector collector(out);
  Parse(data, size, collector);
  return !out.empty();
}

void FramedParser::CollectHeader(const char*& data, const char* end) {
  while (data < end && writepos_ < header_size_) {
    const char byte = *data++;
    // A byte that breaks the magic pair is dropped, and is not retried as a first magic byte.
    if ((writepos_ == 0 && byte != magic0_) || (writepos_ == 1 && byte != magic1_)) {
      writepos_ = 0;
      continue;
    }
    buffer_[writepos_++] = byte;
  }
}

size_t FramedParser::BodyLength(const char* header) const {
  uint16_t body = 0;
  // Copied out because the header may start at any address in the input, where a direct 16-bit
  // load could be misaligned.
  std::memcpy(&body, header + BasicStream::PACKET_SIZE_OFFSET, sizeof(body));
  // The field is signed on the wire; widened, a negative length is as oversized as any.
  return static_cast<size_t>(static_cast<int16_t>(body));
}

bool FramedParser::WholePacketAt(const char* data, const char* end, size_t* body) const {
  const size_t available = static_cast<size_t>(end - data);
  if (available < header_size_ || data[0] != magic0_ || data[1] != magic1_) return false;
  *body = BodyLength(data);
  // The limit is tested before the sum: a length field of 0xFFFF widens to the largest size_t, and
  // adding a header of, say, 12 bytes would wrap to 11.
  return *body <= max_body_size_ && header_size_ + *body <= available;
}

bool FramedParser::Emit(const char* packet, size_t body, PacketSink& sink) {
  // A rejected packet is dropped but reported as true, so parsing goes on with the next one; false
  // comes from the sink and stops the parse.
  if (!Accept(packet, body)) return true;
  return sink.Take(MakePacket(packet, header_size_ + body));
}

void FramedParser::Parse(const char* data, size_t size, PacketSink& sink) {
  const char* const end = data + size;
  while (data < end) {
    size_t body = 0;
    if (writepos_ == 0 && WholePacketAt(data, end, &body)) {
      // The common case, a whole packet in the input: copied once, straight into its buffer.
      const char* packet = data;
      data += header_size_ + body;
      if (!Emit(packet, body, sink)) return;
      continue;
    }
    if (status_ == STATE_PARSER_HEAD_AREA) {
      CollectHeader(data, end);
      if (writepos_ < header_size_) break;
      data_area_size_ = BodyLength(buffer_);
      if (data_area_size_ > max_body_size_) {
        writepos_ = 0;  // no packet of this size fits: drop the header, scan on
        continue;
      }
      status_ = STATE_PARSER_DATA_AREA;
    }
    const size_t total = header_size_ + data_area_size_;
    // With a 12-byte header, a 100-byte body and 50 bytes of input left, this takes 50 and the
    // next call needs 50 more. An empty body gives 0 and completes the packet at once.
    const size_t take = std::min(total - writepos_, static_cast<size_t>(end - data));
    std::memcpy(buffer_ + writepos_, data, take);
    writepos_ += take;
    data += take;
    if (writepos_ == total) {
      body = data_area_size_;
      Clear();  // between packets before the sink runs; buffer_ keeps the bytes
      if (!Emit(buffer_, body, sink)) return;
    }
  }
}

ProtocolParser::ProtocolParser() : FramedParser('Q', 'S', Stream::PACKET_HEADER_SIZE) {}

ProtocolParserEx::ProtocolParserEx()
    : FramedParser(StreamEx::PROTOCOL_HEAD_FLAG[0], StreamEx::PROTOCOL_HEAD_FLAG[1],
                   StreamEx::PACKET_HEADER_SIZE) {}

// The checksum covers the body alone, matching what StreamEx::End writes.
bool ProtocolParserEx::Accept(const char* packet, size_t body) {
  uint32_t carried = 0;
  std::memcpy(&carried, packet + StreamEx::PACKET_CRC_OFFSET, sizeof(carried));
  const uint32_t computed = Crc32(packet + header_size_, body);
  if (carried == computed) return true;
  LOG(INFO) << "CRCCheck, FAILED. checksum:=" << carried << ", check:=" << computed;
  return false;
}

void NullParser::Parse(const char* data, size_t size, PacketSink& sink) {
  // Without framing, the input is sliced by buffer size: two and a half buffers of bytes make
  // three packets, the last one half full.
  for (size_t pos = 0; pos < size; pos += PACKET_BUFFER_SIZE) {
    if (!sink.Take(MakePacket(data + pos, std::min(PACKET_BUFFER_SIZE, size - pos)))) return;
  }
}

}  // namespace vantor2
