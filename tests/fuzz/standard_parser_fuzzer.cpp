// The standard "QS" framing parser on arbitrary input.

#include "framing_fuzz.h"
#include "vantor2/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantor2_fuzz::FuzzFraming(
      {vantor2::BIN_FORMAT_PARSER, 'Q', 'S', vantor2::Stream::PACKET_HEADER_SIZE}, data, size);
  return 0;
}
