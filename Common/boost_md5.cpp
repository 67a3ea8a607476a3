/*
 * Computes MD5 incrementally. The constructors start from init, and input of every kind ends in
 * the byte-wise update, which gathers 64-byte blocks and has transform fold each into the_state.
 * the_count holds the message length and also tells how full the_buffer is, so the two must change
 * together. digest finishes a padded copy and caches the result until update or init sets
 * the_is_dirty again.
 */
#include "Common/boost_md5.h"

#include <boost/filesystem/fstream.hpp>
#include <cstring>

namespace boost {

namespace {

constexpr uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// Per-step shift amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// T[i] = floor(abs(sin(i + 1)) * 2^32), as listed in RFC 1321.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr size_t kStreamChunk = 1024;

// n must lie in 1 to 31, since shifting a 32-bit word by 32 is undefined; the kShift amounts run
// from 4 to 23.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Least significant byte first, whatever the host order: 0x67452301 becomes 01 23 45 67.
void EncodeLe(uint32_t word, unsigned char* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(word >> (8 * i));
}

}  // namespace

md5::digest_type::digest_type() { reset(); }

const char* md5::digest_type::hex_str_value() const {
  if (the_hex_str_value.empty()) {
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned char byte : the_value) {
      the_hex_str_value.push_back(kDigits[byte >> 4]);
      the_hex_str_value.push_back(kDigits[byte & 15]);
    }
  }
  return the_hex_str_value.c_str();
}

void md5::digest_type::reset() {
  std::memset(the_value, 0, sizeof(the_value));
  the_hex_str_value.clear();
}

void md5::digest_type::reset(const value_type& value) {
  std::memcpy(the_value, value, sizeof(the_value));
  the_hex_str_value.clear();
}

bool md5::digest_type::operator==(const digest_type& other) const {
  return std::memcmp(the_value, other.the_value, sizeof(the_value)) == 0;
}

md5::md5() { init(); }

md5::md5(const char* text) : md5() { update(text); }

md5::md5(const void* data, uint32_t size) : md5() { update(data, size); }

md5::md5(const boost::filesystem::path& file) : md5() {
  boost::filesystem::ifstream stream(file, std::ios::in | std::ios::binary);
  if (stream) update(stream);
}

md5::md5(std::istream& stream) : md5() { update(stream); }

md5::md5(std::istream& stream, uint32_t size) : md5() { update(stream, size); }

md5::~md5() {
  // Volatile so that the clearing of memory about to be freed is not optimised away.
  volatile unsigned char* buffer = the_buffer;
  for (size_t i = 0; i < sizeof(the_buffer); ++i) buffer[i] = 0;
}

void md5::init() {
  std::memcpy(the_state, kInitialState, sizeof(the_state));
  the_count[0] = the_count[1] = 0;
  the_is_dirty = true;
}

void md5::update(const char* text) { update(text, static_cast<uint32_t>(std::strlen(text))); }

void md5::update(const void* data, uint32_t size) {
  if (size == 0) return;
  the_is_dirty = true;
  const unsigned char* input = static_cast<const unsigned char*>(data);
  // Bytes pending in the buffer, read before the count moves: after 70 bytes the count is 560
  // bits, and 70 & 63 gives 6.
  size_t used = (the_count[0] >> 3) & 63;
  const uint32_t bits = size << 3;
  the_count[0] += bits;
  // A sum smaller than its addend has wrapped, so one is carried. The next line adds the top three
  // bits that size << 3 dropped: 2^29 bytes add 0 to the low word and 1 to the high one.
  if (the_count[0] < bits) ++the_count[1];
  the_count[1] += size >> 29;

  if (used > 0) {
    const size_t take = std::min<size_t>(64 - used, size);
    std::memcpy(the_buffer + used, input, take);
    input += take;
    size -= static_cast<uint32_t>(take);
    used += take;
    if (used < 64) return;
    transform(the_buffer);
  }
  for (; size >= 64; input += 64, size -= 64) transform(input);
  // Fewer than 64 bytes remain, and the buffer was empty or has just been hashed, so they start at
  // its front.
  std::memcpy(the_buffer, input, size);
}

void md5::update(std::istream& stream) {
  char chunk[kStreamChunk];
  while (stream) {
    stream.read(chunk, sizeof(chunk));
    // The last read may come up short and fail the stream, yet its bytes still count: 2500 bytes
    // arrive as 1024, 1024 and 452.
    update(chunk, static_cast<uint32_t>(stream.gcount()));
  }
}

void md5::update(std::istream& stream, uint32_t size) {
  char chunk[kStreamChunk];
  while (size > 0 && stream) {
    stream.read(chunk, std::min<uint32_t>(size, sizeof(chunk)));
    const uint32_t got = static_cast<uint32_t>(stream.gcount());
    update(chunk, got);
    size -= got;
  }
}

const md5::digest_type& md5::digest() {
  if (!the_is_dirty) return the_digest;
  // Pad a copy, so that later updates continue the message rather than its padding.
  md5 padded(*this);
  unsigned char length[8];
  // The length comes from this object, because the copy's own count grows with the padding.
  EncodeLe(the_count[0], length);
  EncodeLe(the_count[1], length + 4);
  static const unsigned char kPadding[64] = {0x80};
  const size_t used = (the_count[0] >> 3) & 63;
  // Fills up to byte 56 of a block, leaving 8 for the length: 3 used bytes take 53 more, while 60
  // take another 60 and spill into a further block. At least one byte, the 0x80 marker, always
  // goes in.
  padded.update(kPadding, static_cast<uint32_t>(used < 56 ? 56 - used : 120 - used));
  padded.update(length, 8);

  unsigned char value[16];
  for (int i = 0; i < 4; ++i) EncodeLe(padded.the_state[i], value + 4 * i);
  the_digest.reset(value);
  the_is_dirty = false;
  return the_digest;
}

void md5::transform(const unsigned char block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = uint32_t{block[4 * i]} | uint32_t{block[4 * i + 1]} << 8 |
           uint32_t{block[4 * i + 2]} << 16 | uint32_t{block[4 * i + 3]} << 24;
  }
  uint32_t a = the_state[0], b = the_state[1], c = the_state[2], d = the_state[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    uint32_t f;
    int k;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        k = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        // Each round visits all 16 words in its own order; here steps 16, 17 and 18 pick words 1,
        // 6 and 11.
        k = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        k = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        k = (7 * i) % 16;
        break;
    }
    // Computed before the moves below overwrite a and b; the unsigned sums wrap modulo 2^32, as
    // MD5 requires.
    const uint32_t rotated = b + RotateLeft(a + f + x[k] + kSine[i], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = rotated;
  }
  // Adding to the earlier state instead of replacing it chains each block to those before it.
  the_state[0] += a;
  the_state[1] += b;
  the_state[2] += c;
  the_state[3] += d;
}

}  // namespace boost
