#pragma once
// The bytes a link has accepted for sending and not yet written, oldest first. The bytes of one
// Append stay together in one chunk; small appends share the last chunk, so the socket sees
// large writes in order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "vantor2/shared_const_buffer.h"

namespace vantor2 {

class SendQueue {
 public:
  // Largest number of bytes one Append takes.
  static constexpr size_t kMaxAppend = Buffer::DEFAULT_BUFFER_SIZE;

  // Queues `count` bytes behind the others; false (nothing queued) when `count` exceeds
  // kMaxAppend.
  bool Append(const char* data, size_t count);

  bool empty() const { return chunks_.empty(); }
  size_t chunk_count() const { return chunks_.size(); }
  // Appends (packets) not yet wholly written.
  size_t packets() const { return packet_ends_.size(); }
  // The unsent part of the oldest chunk; the queue must not be empty. Valid until the queue
  // changes, except that Append leaves it valid.
  const char* front_data() const { return chunks_.front()->data(); }
  size_t front_size() const { return chunks_.front()->size(); }
  // Marks `n` bytes of the oldest chunk as written, dropping the chunk once all are.
  void Consume(size_t n);
  void Clear();

 private:
  // Written chunks kept for reuse, so that a burst of sends does not make the allocator give
  // memory back and take it again for every chunk.
  static constexpr size_t kMaxSpareChunks = 8;

  std::unique_ptr<Buffer> NewChunk(const char* data, size_t count);
  void Recycle(std::unique_ptr<Buffer> chunk);

  std::deque<std::unique_ptr<Buffer>> chunks_;
  std::vector<std::unique_ptr<Buffer>> spare_;
  // Where each unwritten append ends, counted in bytes ever queued; written_ is the count of
  // bytes ever written (or dropped).
  std::deque<uint64_t> packet_ends_;
  uint64_t queued_ = 0;
  uint64_t written_ = 0;
};

}  // namespace vantor2
