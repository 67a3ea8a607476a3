/*
 * Translates between the fuzzer's raw bytes and a FuzzInput, in both directions. Decoding reads
 * the header, then record after record, where the who byte is read first because it decides how
 * the pause byte is scaled. Encoding writes the same layout from the same constants, so a change
 * to one direction needs its counterpart in the other.
 */
#include "fuzz_input.h"

#include <algorithm>

#include "fuzz_site.h"

namespace dispatchfuzz {

int PauseFromByte(uint8_t byte) { return byte < 128 ? 0 : (byte - 127) * 100; }

// Rounds down to 100 ms steps: 250 ms gives byte 129, read back as 200 ms. A pause of 1 to 99 ms
// is raised to one step, since byte 127 would mean no pause.
uint8_t ByteOfPause(int pause_ms) {
  if (pause_ms <= 0) return 0;
  return static_cast<uint8_t>(127 + std::min(128, std::max(1, pause_ms / 100)));
}

int WaitFromByte(uint8_t byte) { return byte * kClockStepMs; }

// Clamped to a byte: 40000 ms gives 2 steps, read back as 30 s, and 255 steps is the longest wait.
uint8_t ByteOfWait(int pause_ms) {
  return static_cast<uint8_t>(std::min(255, std::max(0, pause_ms / kClockStepMs)));
}

namespace {

constexpr size_t kHeader = 5;  // kind, seed (4)
constexpr size_t kRecord = 6;  // who, command (2), pause, body length (2)

constexpr int kSenderBits = 0x07;
constexpr int kAwaitedCode = 6;
constexpr int kServerCode = 7;
constexpr int kGatewayBit = 0x08;
constexpr int kRawBit = 0x10;
constexpr int kPlayerShift = 5;
constexpr int kClockBits = 0xe0;

size_t TwoBytes(const uint8_t* at) { return at[0] | (static_cast<size_t>(at[1]) << 8); }

void PutTwoBytes(size_t value, std::string* bytes) {
  bytes->push_back(static_cast<char>(value & 0xff));
  bytes->push_back(static_cast<char>((value >> 8) & 0xff));
}

// A listed number stands for itself; with 10 commands, an unlisted 9999 picks position 9. An empty
// list would make the modulo divide by zero.
int AcceptedCommand(size_t number, const std::vector<int>& commands) {
  const auto known = std::find(commands.begin(), commands.end(), static_cast<int>(number));
  return known != commands.end() ? *known : commands[number % commands.size()];
}

void ReadWho(uint8_t who, Request* request) {
  const int code = who & kSenderBits;
  // Must be tested before the plain server case, which shares code 7: 0x27 is the clock, 0x07 the
  // hall.
  if (code == kServerCode && (who & kClockBits) != 0) {
    request->sender = Sender::kClock;
  } else if (code == kServerCode) {
    request->sender = Sender::kServer;
    request->gateway = (who & kGatewayBit) != 0;
  } else if (code == kAwaitedCode) {
    request->sender = Sender::kAwaited;
    request->player = (who >> kPlayerShift) % kPlayerCount;
  } else {
    request->sender = (who & kGatewayBit) != 0 ? Sender::kOwner : Sender::kPlayer;
    request->player = code;
  }
  request->shaped = (who & kRawBit) == 0;
}

uint8_t WhoByte(const Request& request) {
  int who = request.shaped ? 0 : kRawBit;
  switch (request.sender) {
    case Sender::kServer:
      who |= kServerCode | (request.gateway ? kGatewayBit : 0);
      break;
    case Sender::kClock:
      // Any nonzero value in bits 5-7 reads back as the clock; 1 is the one written.
      who |= kServerCode | (1 << kPlayerShift);
      break;
    case Sender::kAwaited:
      who |= kAwaitedCode | (request.player << kPlayerShift);
      break;
    case Sender::kOwner:
      who |= request.player | kGatewayBit;
      break;
    case Sender::kPlayer:
      who |= request.player;
      break;
  }
  return static_cast<uint8_t>(who);
}

}  // namespace

FuzzInput DecodeInput(const uint8_t* data, size_t size, const std::vector<int>& commands) {
  FuzzInput input;
  if (size < kHeader) return input;
  input.kind_choice = data[0];
  // Widened before shifting, because a byte promotes to a signed int, which a top byte of 128 or
  // more would overflow at 24 bits.
  input.seed = static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8) |
               (static_cast<uint32_t>(data[3]) << 16) | (static_cast<uint32_t>(data[4]) << 24);
  size_t at = kHeader;
  // The subtraction cannot wrap: the header check and the capped body length keep the position
  // within the size. Trailing bytes too few for a record are ignored.
  while (size - at >= kRecord && input.requests.size() < kMaxRequests) {
    Request request;
    ReadWho(data[at], &request);
    request.command = AcceptedCommand(TwoBytes(data + at + 1), commands);
    request.pause_ms = request.sender == Sender::kClock ? WaitFromByte(data[at + 3])
                                                        : PauseFromByte(data[at + 3]);
    const size_t length = TwoBytes(data + at + 4);
    at += kRecord;
    const size_t taken = std::min(length, size - at);
    request.body.assign(reinterpret_cast<const char*>(data + at), taken);
    at += taken;
    input.requests.push_back(std::move(request));
  }
  return input;
}

std::string EncodeHeader(int kind_choice, uint32_t seed) {
  std::string bytes(1, static_cast<char>(kind_choice));
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((seed >> shift) & 0xff));
  }
  return bytes;
}

std::string EncodeRequest(const Request& request) {
  std::string bytes(1, static_cast<char>(WhoByte(request)));
  PutTwoBytes(static_cast<size_t>(request.command), &bytes);
  bytes.push_back(static_cast<char>(request.sender == Sender::kClock
                                        ? ByteOfWait(request.pause_ms)
                                        : ByteOfPause(request.pause_ms)));
  PutTwoBytes(request.body.size(), &bytes);
  return bytes + request.body;
}

std::string EncodeInput(const FuzzInput& input) {
  std::string bytes = EncodeHeader(input.kind_choice, input.seed);
  for (const Request& request : input.requests) bytes += EncodeRequest(request);
  return bytes;
}

}  // namespace dispatchfuzz
