/*
 * Keeps a packet in one flat buffer, header first and body behind it. packetsize_ marks the end of
 * the written bytes, header included, while read_pos_ counts from the start of the body, so
 * writing and reading advance separately. A raw write that does not fit, or a raw read past the
 * end, returns false and changes nothing. Strings and binary blocks are preceded by a 32-bit
 * count. End records the body length and belongs after the last write.
 */
#include "vantor2/streambase.h"

#include <glog/logging.h>

namespace vantor2 {

BasicStream::BasicStream() : data_(NewNativeStream()), read_pos_(0) {}

BasicStream::BasicStream(NativeStreamPtr data) : data_(std::move(data)), read_pos_(0) {}

void BasicStream::End() {
  const uint16_t body = static_cast<uint16_t>(data_->packetsize_ - GetHeaderSize());
  WriteHeader(reinterpret_cast<const char*>(&body), sizeof(body), PACKET_SIZE_OFFSET);
}

bool BasicStream::Write(const char* data, size_t size) {
  // Comparing with the room left avoids a sum that a huge size could wrap.
  if (size > PACKET_BUFFER_SIZE - data_->packetsize_) {
    LOG(ERROR) << "BasicStream::Write, FAILED. cmd:=" << GetCmd() << ", buffer is full!";
    return false;
  }
  std::memcpy(data_->buffer_ + data_->packetsize_, data, size);
  data_->packetsize_ += size;
  return true;
}

bool BasicStream::Insert(const char* data, size_t size) {
  const size_t header = GetHeaderSize();
  // A packet shorter than its header is refused, as the length of the move below would wrap.
  if (size > PACKET_BUFFER_SIZE - data_->packetsize_ || data_->packetsize_ < header) {
    LOG(ERROR) << "BasicStream::Write, FAILED. cmd:=" << GetCmd() << ", buffer is full!";
    return false;
  }
  char* body = data_->buffer_ + header;
  // The old and new places of the body overlap, which memmove allows and memcpy does not.
  std::memmove(body + size, body, data_->packetsize_ - header);
  std::memcpy(body, data, size);
  data_->packetsize_ += size;
  End();
  return true;
}

size_t BasicStream::Remaining() const {
  const size_t consumed = GetHeaderSize() + read_pos_;
  return data_->packetsize_ > consumed ? data_->packetsize_ - consumed : 0;
}

bool BasicStream::Read(char* out, size_t size) {
  if (size > Remaining()) return false;
  std::memcpy(out, data_->buffer_ + GetHeaderSize() + read_pos_, size);
  read_pos_ += size;
  return true;
}

void BasicStream::ReadHeader(char* out, size_t size, size_t pos) const {
  std::memcpy(out, data_->buffer_ + pos, size);
}

void BasicStream::WriteHeader(const char* data, size_t size, size_t pos) {
  std::memcpy(data_->buffer_ + pos, data, size);
}

void BasicStream::Flush() {
  read_pos_ = 0;
  // Old body bytes stay in the buffer; they just no longer count as written.
  data_->packetsize_ = GetHeaderSize();
}

int16_t BasicStream::GetCmd() const {
  int16_t cmd = 0;
  ReadHeader(reinterpret_cast<char*>(&cmd), sizeof(cmd), PACKET_CMD_OFFSET);
  return cmd;
}

void StreamFormat::Write(const std::string& value) {
  // The count includes the closing zero: "abc" is stored as 4 and four bytes, an empty string as 1
  // and one byte.
  const int32_t count = static_cast<int32_t>(value.size() + 1);
  Write(count);
  BasicStream::Write(value.c_str(), value.size() + 1);
}

void StreamFormat::WriteBinary(const char* data, size_t size) {
  Write(static_cast<uint32_t>(size));
  BasicStream::Write(data, size);
}

void StreamFormat::WriteBinary(const std::string& data) { WriteBinary(data.data(), data.size()); }

bool StreamFormat::Read(std::string& value) {
  uint32_t count = 0;
  Read(count);
  // A count of 0 cannot come from Write and would make count - 1 wrap.
  if (count == 0 || count > Remaining()) {
    value.clear();
    return false;
  }
  value.assign(data_->buffer_ + GetHeaderSize() + read_pos_, count - 1);
  read_pos_ += count;
  return true;
}

size_t StreamFormat::ReadBinary(std::string& data) {
  uint32_t count = 0;
  Read(count);
  // On failure data keeps its old content, unlike the string Read, which clears it.
  if (count == 0 || count > Remaining()) return 0;
  data.assign(data_->buffer_ + GetHeaderSize() + read_pos_, count);
  read_pos_ += count;
  return count;
}

}  // namespace vantor2
