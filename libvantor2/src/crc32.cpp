#include "vantor2/crc32.h"

#include <boost/crc.hpp>

namespace vantor2 {

uint32_t Crc32(const char* data, size_t size) {
  boost::crc_32_type crc;
  crc.process_bytes(data, size);
  return crc.checksum();
}

}  // namespace vantor2
