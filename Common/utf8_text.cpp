#include "Common/utf8_text.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The continuation bytes a lead byte takes and the range its first continuation must lie in
// (which rules out overlong forms, surrogates and code points above U+10FFFF); 0 continuations
// for a byte that cannot lead a character.
struct Lead {
  int continuations;
  unsigned char first_low;
  unsigned char first_high;
};

Lead LeadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

// Whether `byte` begins a character of valid UTF-8 text.
bool BeginsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    const Lead lead = LeadOf(byte);
    size_t end = at + 1;
    int taken = 0;
    unsigned char low = lead.first_low;
    unsigned char high = lead.first_high;
    while (taken < lead.continuations && end < text.size()) {
      const unsigned char next = static_cast<unsigned char>(text[end]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++end;
      ++taken;
    }
    if (lead.continuations > 0 && taken == lead.continuations) {
      out.append(text, at, end - at);
    } else {
      out += kReplacement;
    }
    at = end;
  }
  return out;
}

size_t StoredLength(const std::string& text) {
  size_t chars = 0;
  for (char byte : ValidUtf8(text)) chars += BeginsCharacter(byte);
  return chars;
}

std::string CutToLength(const std::string& text, size_t chars) {
  std::string valid = ValidUtf8(text);
  size_t seen = 0;
  for (size_t at = 0; at < valid.size(); ++at) {
    if (!BeginsCharacter(valid[at])) continue;
    if (seen++ == chars) {
      valid.resize(at);
      break;
    }
  }
  return valid;
}
