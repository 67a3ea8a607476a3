#pragma once
// MD5 message digest (RFC 1321) of bytes, text, streams or files, as 16 bytes or 32 lower-case
// hexadecimal digits. Used for signatures, not for security.
//
//   boost::md5 hash;
//   hash.update(options.data(), options.size());
//   std::string sign = hash.digest().hex_str_value();

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <istream>
#include <string>

namespace boost {

class md5 {
 public:
  class digest_type {
   public:
    using value_type = unsigned char[16];

    // Sixteen zero bytes.
    digest_type();

    const value_type& value() const { return the_value; }
    // The 32 hexadecimal digits (NUL-terminated), built on first request; valid until the value
    // changes or the object goes.
    const char* hex_str_value() const;

    // Sixteen zero bytes.
    void reset();
    // Copies the 16 bytes of `value`.
    void reset(const value_type& value);

    bool operator==(const digest_type& other) const;
    bool operator!=(const digest_type& other) const { return !(*this == other); }

   private:
    value_type the_value;
    mutable std::string the_hex_str_value;  // empty until asked for
  };

  // A fresh digest of no input.
  md5();
  // Fresh, then the bytes of the NUL-terminated `text` (without the NUL).
  explicit md5(const char* text);
  // Fresh, then `size` bytes at `data`.
  md5(const void* data, uint32_t size);
  // Fresh, then the whole file; a file that cannot be opened adds nothing.
  explicit md5(const boost::filesystem::path& file);
  // Fresh, then the stream to its end.
  explicit md5(std::istream& stream);
  // Fresh, then at most `size` bytes of the stream.
  md5(std::istream& stream, uint32_t size);
  // Clears the pending block before the object goes.
  ~md5();

  md5(const md5&) = default;
  md5& operator=(const md5&) = default;

  void update(const char* text);
  void update(const void* data, uint32_t size);
  // Reads the stream to its end in chunks of 1024 bytes.
  void update(std::istream& stream);
  // Reads at most `size` bytes of the stream.
  void update(std::istream& stream, uint32_t size);

  // The digest of everything added since the last init. Computed only when input came since
  // the last call; the reference stays valid as long as this object and until the next call.
  // Further updates continue the same message.
  const digest_type& digest();

  // Restarts with no input.
  void init();

 private:
  void transform(const unsigned char block[64]);

  uint32_t the_state[4];
  uint32_t the_count[2];  // bits hashed so far, low word first
  unsigned char the_buffer[64];
  digest_type the_digest;
  bool the_is_dirty;
};

}  // namespace boost
