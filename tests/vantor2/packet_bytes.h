#pragma once
// Helpers that let packet tests speak in bytes: hex literals in, packet bytes out.

#include <cstdint>
#include <sstream>
#include <string>

#include "vantor2/streambase.h"

namespace vantor2_test {

// "51 53 0a" -> the three bytes; blanks are ignored.
inline std::string Hex(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
  return out;
}

// The bytes as "51 53 0a", for readable failure messages.
inline std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// The bytes a link would send for this packet.
inline std::string Bytes(const vantor2::NativeStream& packet) {
  return std::string(packet.buffer_, packet.packetsize_);
}

// A received packet holding exactly `bytes`.
inline vantor2::NativeStreamPtr Received(const std::string& bytes) {
  auto packet = std::make_shared<vantor2::NativeStream>();
  bytes.copy(packet->buffer_, bytes.size());
  packet->packetsize_ = bytes.size();
  return packet;
}

// Little-endian bytes of an integer.
template <typename T>
std::string Le(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

}  // namespace vantor2_test
