#pragma once
// One chunk of a link's send queue: a fixed buffer that several small packets share, written
// to the socket from its first unsent byte.

#include <cstddef>

namespace vantor2 {

class Buffer {
 public:
  static constexpr size_t DEFAULT_BUFFER_SIZE = 16384;

  // A chunk holding the `len` bytes at `data`, none sent; `len` is at most DEFAULT_BUFFER_SIZE.
  Buffer(const char* data, size_t len);
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Appends `size` bytes when all of them fit; otherwise stores nothing and returns false.
  bool Write(const char* data, size_t size);
  // Empties the chunk for reuse.
  void Reset() { read_pos_ = write_pos_ = 0; }
  // Marks `n` more bytes as sent.
  void Read(size_t n) { read_pos_ += n; }

  // The unsent part, valid until the next Write or Read.
  const char* data() const { return buffer_ + read_pos_; }
  size_t size() const { return write_pos_ - read_pos_; }

 private:
  size_t read_pos_ = 0;   // bytes already written to the socket
  size_t write_pos_ = 0;  // bytes stored
  char buffer_[DEFAULT_BUFFER_SIZE];
};

}  // namespace vantor2
