/*
 * Appends bytes to a fixed-size buffer; a write that does not fit whole copies nothing and returns
 * false.
 */
#include "vantor2/shared_const_buffer.h"

#include <cstring>

namespace vantor2 {

Buffer::Buffer(const char* data, size_t len) { Write(data, len); }

bool Buffer::Write(const char* data, size_t size) {
  if (size > DEFAULT_BUFFER_SIZE - write_pos_) return false;
  std::memcpy(buffer_ + write_pos_, data, size);
  write_pos_ += size;
  return true;
}

}  // namespace vantor2
