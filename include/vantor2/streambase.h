#pragma once
// The packet buffer and the stream layer that appends fields to it and reads them back.
//
// A packet is one fixed buffer: the header of its framing, then the body. Writes append at the
// end of the packet; reads walk the body from its first byte. Every integer is little-endian
// (the host order of the machines the server runs on).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

namespace vantor2 {

// Capacity of one packet, header included.
constexpr size_t PACKET_BUFFER_SIZE = 16384;

// One packet: `packetsize_` bytes of `buffer_` are in use, header first. Always shared through
// std::shared_ptr so that the parser, the dispatcher and the streams over it use one buffer;
// make it with NewNativeStream.
struct NativeStream {
  // An empty packet. The body bytes are not cleared; the header bytes are, so that a packet
  // that never got a header reads as command 0 rather than as whatever the heap held.
  NativeStream() : packetsize_(0) { std::memset(buffer_, 0, kClearedPrefix); }

  size_t GetSize() const { return packetsize_; }

  char buffer_[PACKET_BUFFER_SIZE];
  size_t packetsize_;

 private:
  static constexpr size_t kClearedPrefix = 16;  // covers the longest header
};

using NativeStreamPtr = std::shared_ptr<NativeStream>;

// A new, empty packet. Its buffer comes from a process-wide cache and goes back to it when the
// last reference is dropped, so that a warm receive path allocates nothing per packet. Any
// thread may call it and drop the packet; the packet itself belongs to one thread at a time.
NativeStreamPtr NewNativeStream();

// Writes and reads fields in a packet. The write position is always the end of the packet; the
// read position counts from the end of the header. Nothing here throws.
class BasicStream {
 public:
  // Header positions shared by both framings.
  static constexpr size_t PACKET_FLAG_OFFSET = 0;  // the two magic bytes
  static constexpr size_t PACKET_SIZE_OFFSET = 2;  // unsigned 16-bit body length
  static constexpr size_t PACKET_CMD_OFFSET = 4;   // signed 16-bit command

  // Takes a new, empty packet buffer (NewNativeStream).
  BasicStream();
  // Shares `data` (which must not be null); reading starts at the first body byte.
  explicit BasicStream(NativeStreamPtr data);
  virtual ~BasicStream() = default;

  // Size of the header of the concrete framing.
  virtual size_t GetHeaderSize() const = 0;
  // Stores the body length in the header. Call after the last field, before sending.
  virtual void End();

  // Appends `size` raw bytes. A write that would take the packet past PACKET_BUFFER_SIZE is
  // refused whole: nothing is written, an ERROR line is logged and false is returned.
  bool Write(const char* data, size_t size);
  // Puts `size` bytes at the start of the body, moving the body up, then calls End. Refused
  // like Write.
  bool Insert(const char* data, size_t size);
  // Copies the next `size` body bytes to `out`. When fewer remain, returns false and neither
  // reads nor moves the read position.
  bool Read(char* out, size_t size);

  // Copy bytes from/to the absolute position `pos` of the buffer; the size is not changed.
  // The caller keeps `pos + size` within PACKET_BUFFER_SIZE.
  void ReadHeader(char* out, size_t size, size_t pos) const;
  void WriteHeader(const char* data, size_t size, size_t pos);

  // Empties the body (size = header size, read position 0); header bytes are left as they are.
  void Flush();

  int16_t GetCmd() const;
  size_t get_read_pos() const { return read_pos_; }
  // Body bytes not read yet.
  size_t Remaining() const;
  // The packet, valid while this stream or another owner holds it. A link sends its first
  // GetSize() bytes.
  const NativeStream& GetNativeStream() const { return *data_; }
  const NativeStreamPtr& GetNativeStreamPtr() const { return data_; }

 protected:
  NativeStreamPtr data_;
  size_t read_pos_;
};

// Tag that lets the value-returning Read pick an overload per type.
template <typename T>
struct identity {
  using type = T;
};

// Typed field codecs over BasicStream:
//   integers:   their sizeof(T) bytes;
//   strings:    signed 32-bit count (length + 1), the characters, a NUL;
//   byte block: unsigned 32-bit count n, then n bytes.
class StreamFormat : public BasicStream {
 public:
  using BasicStream::BasicStream;
  using BasicStream::Read;
  using BasicStream::Write;

  // Appends the bytes of an integer; silently dropped when the packet is full.
  template <typename T>
  void Write(const T& value) {
    static_assert(std::is_arithmetic<T>::value, "only integers are written raw");
    BasicStream::Write(reinterpret_cast<const char*>(&value), sizeof(T));
  }
  // Appends a string (count, characters, NUL).
  void Write(const std::string& value);
  // Appends a byte block (count, bytes); embedded NULs are kept.
  void WriteBinary(const char* data, size_t size);
  void WriteBinary(const std::string& data);

  // Reads an integer into `value`; when too few bytes remain, `value` keeps its contents and
  // false is returned.
  template <typename T>
  bool Read(T& value) {
    static_assert(std::is_arithmetic<T>::value, "only integers are read raw");
    return BasicStream::Read(reinterpret_cast<char*>(&value), sizeof(T));
  }
  // Reads a string. A count of 0 or one larger than the rest of the body clears `value` and
  // consumes only the count; false then.
  bool Read(std::string& value);
  // The value read, or 0 (empty string) when it could not be read.
  template <typename T>
  T Read() {
    return Read(identity<T>());
  }
  // Reads a byte block and returns its length. A count of 0 or one larger than the rest of the
  // body gives 0 and leaves `data` unchanged; the count stays consumed.
  size_t ReadBinary(std::string& data);

 private:
  template <typename T>
  T Read(identity<T>) {
    T value = 0;
    Read(value);
    return value;
  }
  std::string Read(identity<std::string>) {
    std::string value;
    Read(value);
    return value;
  }
};

}  // namespace vantor2
