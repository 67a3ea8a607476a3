// The standard "QS" framing parser on arbitrary input.

#include "framing_fuzz.h"
#include "fuzz_max_len.h"
#include "vantor2/stream.h"

// Several packets of the largest size in one input.
FUZZ_MAX_LEN(4 * vantor2::PACKET_BUFFER_SIZE)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantor2_fuzz::FuzzFraming(
      {vantor2::BIN_FORMAT_PARSER, 'Q', 'S', vantor2::Stream::PACKET_HEADER_SIZE}, data, size);
  return 0;
}
