#pragma once
// A standard packet that carries its own trace number and CRC-32 at the end of the body, for
// chasing corrupted packets between two processes. The server itself does not create one.

#include <atomic>

#include "vantor2/stream.h"

namespace vantor2 {

// Process-wide trace counter; each ended debug packet takes the incremented value.
extern std::atomic<uint32_t> g_trace_id;

class StreamDebug : public Stream {
 public:
  using Stream::Stream;

  // Appends the next trace number and the CRC-32 of the body (trace number included), stores
  // the body length and logs both at INFO.
  void End() override;
  // True when the last four body bytes equal the CRC-32 of the body before them; a mismatch
  // (or a body too short to hold the trailer) is logged at INFO and gives false.
  bool Checksum() const;
};

}  // namespace vantor2
