#pragma once
// The dispatch fuzzer's input: which room kind the server hosts, then the requests its clients
// send, each with the time that passes before it. Every field is a byte or a run of bytes at a
// fixed place in its record, so that a mutation changes one request and leaves the others
// readable:
//
//   kind (1 byte)
//   request* : sender (1) | command (2) | pause (1) | body length (2) | body
//
// Two-byte numbers are little-endian. The command is its own number, so that a kept input
// means the same requests when commands are added; a number the server does not accept picks
// one that it does (modulo their count), as the sender is taken modulo the players. A body
// longer than what is left is cut to what is left.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dispatchfuzz {

// One client request of the input.
struct Request {
  int sender = 0;    // index of the player, 0 .. players - 1
  int command = 0;   // the command number
  int pause_ms = 0;  // time that passes before the request arrives
  std::string body;  // the serialised message, as the client sent it
};

struct FuzzInput {
  int kind_choice = 0;  // the raw kind byte; the world maps it to a room kind
  std::vector<Request> requests;
};

// The longest input the fuzzer tries, and the most requests one input holds.
constexpr size_t kMaxInputBytes = 16384;
constexpr size_t kMaxRequests = 64;

// Reads `data`; `commands` is the set a command byte picks from (not empty).
FuzzInput DecodeInput(const uint8_t* data, size_t size, const std::vector<int>& commands,
                      int players);

// The bytes of `input` (the inverse of DecodeInput, for writing seeds).
std::string EncodeInput(const FuzzInput& input);

// The pause a pause byte stands for: 0 for half the values (requests in a burst), else up to
// about 13 s, so that timers run out between requests.
int PauseFromByte(uint8_t byte);

}  // namespace dispatchfuzz
