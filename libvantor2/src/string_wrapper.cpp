/*
 * Stateless helpers that parse numbers, split text and convert bytes to strings, vectors or hex.
 * Where the caller passes an out object, SplitString appends to it, while toString and toVector
 * replace its content.
 */
#include "vantor2/string_wrapper.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vantor2 {

int atoi_s(const std::string& text, int def) {
  // The default stands for empty text alone: "abc" gives 0 and "12x" gives 12.
  if (text.empty()) return def;
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

int atoi_s(const std::string& text, int min, int max) {
  // Empty text counts as 0 before clamping, so a range of 5 to 10 gives 5. min must not exceed
  // max.
  return std::clamp(atoi_s(text, 0), min, max);
}

std::string remove_space(const std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) kept.push_back(c);
  }
  return kept;
}

void SplitString(const std::string& text, const char* delims, std::vector<std::string>& out) {
  const std::string delimiters = delims == nullptr ? "" : delims;
  size_t begin = text.find_first_not_of(delimiters);
  while (begin != std::string::npos) {
    const size_t end = text.find_first_of(delimiters, begin);
    // Spaces inside a piece go too: ",a b,,c" split at commas gives "ab" and "c". For the last
    // piece end is npos, and substr takes the rest.
    out.push_back(remove_space(text.substr(begin, end - begin)));
    begin = text.find_first_not_of(delimiters, end);
  }
}

std::string& toString(const std::vector<char>& bytes, std::string& out) {
  out.assign(bytes.begin(), bytes.end());
  return out;
}

std::vector<char>* toVector(const void* data, size_t len, std::vector<char>& out) {
  const char* bytes = static_cast<const char*>(data);
  // A null pointer gives an empty vector whatever len says.
  out.assign(bytes, bytes + (bytes == nullptr ? 0 : len));
  return &out;
}

std::string Bin2Hex(const std::string& bytes) { return FormatOutput(bytes, bytes.size()); }

std::string FormatOutput(const std::string& bytes, size_t max_count) {
  static const char kDigits[] = "0123456789ABCDEF";
  const size_t count = std::min(bytes.size(), max_count);
  std::string hex;
  hex.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    // High half first, then low, then a space: byte 0x1F becomes "1F ", with the space kept after
    // the last byte too.
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
    hex.push_back(' ');
  }
  return hex;
}

}  // namespace vantor2
