#include "fuzz_input.h"

#include <algorithm>

namespace dispatchfuzz {

int PauseFromByte(uint8_t byte) { return byte < 128 ? 0 : (byte - 127) * 100; }

FuzzInput DecodeInput(const uint8_t* data, size_t size, const std::vector<int>& commands,
                      int players) {
  FuzzInput input;
  if (size == 0) return input;
  input.kind_choice = data[0];
  size_t at = 1;
  constexpr size_t kHeader = 5;
  while (size - at >= kHeader && input.requests.size() < kMaxRequests) {
    Request request;
    request.sender = data[at] % players;
    request.command = commands[data[at + 1] % commands.size()];
    request.pause_ms = PauseFromByte(data[at + 2]);
    const size_t length = data[at + 3] | (static_cast<size_t>(data[at + 4]) << 8);
    at += kHeader;
    const size_t taken = std::min(length, size - at);
    request.body.assign(reinterpret_cast<const char*>(data + at), taken);
    at += taken;
    input.requests.push_back(std::move(request));
  }
  return input;
}

std::string EncodeInput(const FuzzInput& input, const std::vector<int>& commands) {
  std::string bytes(1, static_cast<char>(input.kind_choice));
  for (const Request& request : input.requests) {
    const auto position = std::find(commands.begin(), commands.end(), request.command);
    bytes.push_back(static_cast<char>(request.sender));
    bytes.push_back(static_cast<char>(position - commands.begin()));
    bytes.push_back(static_cast<char>(request.pause_ms == 0 ? 0 : 127 + request.pause_ms / 100));
    bytes.push_back(static_cast<char>(request.body.size() & 0xff));
    bytes.push_back(static_cast<char>(request.body.size() >> 8));
    bytes += request.body;
  }
  return bytes;
}

}  // namespace dispatchfuzz
