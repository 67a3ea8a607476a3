// The field readers on an arbitrary received body. The first bytes are a script of reads; the
// rest is the body of a standard and of an extended packet. No read may leave the body, a
// refused fixed-size read must not move, and a successful one moves by its size.

#include <algorithm>

#include "fuzz_check.h"
#include "fuzz_max_len.h"
#include "vantor2/stream.h"
#include "vantor2/stream2.h"

namespace {

constexpr size_t kScriptSize = 16;

}  // namespace

// The script and a body larger than any packet holds (the excess is cut off).
FUZZ_MAX_LEN(kScriptSize + vantor2::PACKET_BUFFER_SIZE)

namespace {

vantor2::NativeStreamPtr Packet(size_t header, const uint8_t* body, size_t size) {
  auto packet = std::make_shared<vantor2::NativeStream>();
  size = std::min(size, vantor2::PACKET_BUFFER_SIZE - header);
  std::memcpy(packet->buffer_ + header, body, size);
  packet->packetsize_ = header + size;
  return packet;
}

template <typename T>
void CheckFixed(vantor2::StreamFormat& stream) {
  const size_t before = stream.get_read_pos();
  const size_t remaining = stream.Remaining();
  T value{};
  const bool ok = stream.Read(value);
  FUZZ_CHECK(ok == (remaining >= sizeof(T)));
  FUZZ_CHECK(stream.get_read_pos() == before + (ok ? sizeof(T) : 0));
}

template <typename S>
void Run(S& stream, const uint8_t* script, size_t script_size) {
  const size_t body = stream.Remaining();
  for (size_t i = 0; i < script_size; ++i) {
    const size_t before = stream.get_read_pos();
    std::string text = "x";
    switch (script[i] % 7) {
      case 0:
        CheckFixed<int>(stream);
        break;
      case 1:
        CheckFixed<short>(stream);
        break;
      case 2:
        CheckFixed<long>(stream);
        break;
      case 3:
        CheckFixed<signed char>(stream);
        break;
      case 4:
        if (!stream.Read(text)) FUZZ_CHECK(text.empty());
        break;
      case 5: {
        const size_t length = stream.ReadBinary(text);
        FUZZ_CHECK(length == 0 || length == text.size());
        break;
      }
      default:
        FUZZ_CHECK(stream.template Read<std::string>().size() < vantor2::PACKET_BUFFER_SIZE);
        break;
    }
    FUZZ_CHECK(stream.get_read_pos() >= before);
    FUZZ_CHECK(stream.get_read_pos() <= body);
    FUZZ_CHECK(stream.Remaining() == body - stream.get_read_pos());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t script_size = std::min(size, kScriptSize);
  const uint8_t* body = data + script_size;
  const size_t body_size = size - script_size;

  vantor2::Stream standard(Packet(vantor2::Stream::PACKET_HEADER_SIZE, body, body_size));
  Run(standard, data, script_size);
  // The extended packet's ReadBinary (flagged, possibly snappy) hides the plain one.
  vantor2::StreamEx extended(Packet(vantor2::StreamEx::PACKET_HEADER_SIZE, body, body_size));
  Run(extended, data, script_size);
  return 0;
}
