#pragma once
// CRC-32 of ISO HDLC / IEEE 802.3 (reflected polynomial 0xEDB88320, initial and final value
// 0xFFFFFFFF), as carried by the extended framing. Crc32("123456789", 9) == 0xCBF43926.
// Safe to call from any thread.

#include <cstddef>
#include <cstdint>

namespace vantor2 {

uint32_t Crc32(const char* data, size_t size);

}  // namespace vantor2
