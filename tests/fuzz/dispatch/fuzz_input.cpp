#include "fuzz_input.h"

#include <algorithm>

namespace dispatchfuzz {

int PauseFromByte(uint8_t byte) { return byte < 128 ? 0 : (byte - 127) * 100; }

namespace {

constexpr size_t kHeader = 6;  // sender, command (2), pause, body length (2)

size_t TwoBytes(const uint8_t* at) { return at[0] | (static_cast<size_t>(at[1]) << 8); }

void PutTwoBytes(size_t value, std::string* bytes) {
  bytes->push_back(static_cast<char>(value & 0xff));
  bytes->push_back(static_cast<char>((value >> 8) & 0xff));
}

int AcceptedCommand(size_t number, const std::vector<int>& commands) {
  const auto known = std::find(commands.begin(), commands.end(), static_cast<int>(number));
  return known != commands.end() ? *known : commands[number % commands.size()];
}

}  // namespace

FuzzInput DecodeInput(const uint8_t* data, size_t size, const std::vector<int>& commands,
                      int players) {
  FuzzInput input;
  if (size == 0) return input;
  input.kind_choice = data[0];
  size_t at = 1;
  while (size - at >= kHeader && input.requests.size() < kMaxRequests) {
    Request request;
    request.sender = data[at] % players;
    request.command = AcceptedCommand(TwoBytes(data + at + 1), commands);
    request.pause_ms = PauseFromByte(data[at + 3]);
    const size_t length = TwoBytes(data + at + 4);
    at += kHeader;
    const size_t taken = std::min(length, size - at);
    request.body.assign(reinterpret_cast<const char*>(data + at), taken);
    at += taken;
    input.requests.push_back(std::move(request));
  }
  return input;
}

std::string EncodeInput(const FuzzInput& input) {
  std::string bytes(1, static_cast<char>(input.kind_choice));
  for (const Request& request : input.requests) {
    bytes.push_back(static_cast<char>(request.sender));
    PutTwoBytes(static_cast<size_t>(request.command), &bytes);
    bytes.push_back(static_cast<char>(request.pause_ms == 0 ? 0 : 127 + request.pause_ms / 100));
    PutTwoBytes(request.body.size(), &bytes);
    bytes += request.body;
  }
  return bytes;
}

}  // namespace dispatchfuzz
