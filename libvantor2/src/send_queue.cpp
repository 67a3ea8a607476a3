#include "vantor2/send_queue.h"

namespace vantor2 {

bool SendQueue::Append(const char* data, size_t count) {
  if (count > kMaxAppend) return false;
  // The last chunk may take more bytes even while its earlier ones are being written: the
  // write in flight covers only the bytes that were there when it started.
  if (chunks_.empty() || !chunks_.back()->Write(data, count)) {
    chunks_.push_back(NewChunk(data, count));
  }
  queued_ += count;
  packet_ends_.push_back(queued_);
  return true;
}

void SendQueue::Consume(size_t n) {
  written_ += n;
  while (!packet_ends_.empty() && packet_ends_.front() <= written_) packet_ends_.pop_front();
  Buffer& front = *chunks_.front();
  front.Read(n);
  if (front.size() == 0) {
    Recycle(std::move(chunks_.front()));
    chunks_.pop_front();
  }
}

void SendQueue::Clear() {
  written_ = queued_;
  packet_ends_.clear();
  while (!chunks_.empty()) {
    Recycle(std::move(chunks_.front()));
    chunks_.pop_front();
  }
}

std::unique_ptr<Buffer> SendQueue::NewChunk(const char* data, size_t count) {
  if (spare_.empty()) return std::make_unique<Buffer>(data, count);
  std::unique_ptr<Buffer> chunk = std::move(spare_.back());
  spare_.pop_back();
  chunk->Write(data, count);
  return chunk;
}

void SendQueue::Recycle(std::unique_ptr<Buffer> chunk) {
  if (spare_.size() == kMaxSpareChunks) return;
  chunk->Reset();
  spare_.push_back(std::move(chunk));
}

}  // namespace vantor2
