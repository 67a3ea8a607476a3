#pragma once
// Tolerant integer parsing, splitting with blanks removed, byte copies and hex dumps.

#include <cstddef>
#include <string>
#include <vector>

namespace vantor2 {

// `def` for an empty text; otherwise strtol of the text in base 10 (leading blanks
// skipped, trailing characters ignored) of which the low 32 bits are kept, so a text
// that starts with no number gives 0, not `def`.
int atoi_s(const std::string& text, int def);
// The number read as above (an empty text counts as 0), clamped to min..max.
int atoi_s(const std::string& text, int min, int max);

// A copy of `text` without any character isspace() accepts.
std::string remove_space(const std::string& text);

// Appends to `out` (not emptied first) every maximal run of characters of `text` none
// of which is in `delims`, passed through remove_space; empty runs are skipped, so
// "1, 2,,3" with "," gives "1", "2", "3", and "a, ,b" gives "a", "", "b".
void SplitString(const std::string& text, const char* delims, std::vector<std::string>& out);

// Replaces `out` with the elements of `bytes` as characters; returns `out`.
template <typename Bytes>
std::string& toString(const Bytes& bytes, std::string& out) {
  out.clear();
  for (const auto byte : bytes) out.push_back(static_cast<char>(byte));
  return out;
}
std::string& toString(const std::vector<char>& bytes, std::string& out);

// Replaces `out` with the `len` bytes at `data`; returns &out.
std::vector<char>* toVector(const void* data, size_t len, std::vector<char>& out);

// Every byte as two upper-case hex digits and a blank: "\x0a\xff" gives "0A FF ".
std::string Bin2Hex(const std::string& bytes);
// The same dump of at most the first `max_count` bytes.
std::string FormatOutput(const std::string& bytes, size_t max_count);

}  // namespace vantor2
