#pragma once
// The dispatch fuzzer's input: which room kind the server hosts, the seed of every card and
// random choice of the run, then the requests, each with the time that passes before it.
// Every field is a byte or a run of bytes at a fixed place in its record, so that a mutation
// changes one request and leaves the others readable:
//
//   kind (1) | seed (4)
//   request* : who (1) | command (2) | pause (1) | body length (2) | body
//
// Two-byte and four-byte numbers are little-endian. The command is its own number, so that a
// kept input means the same requests when commands are added; a number the server does not
// accept picks one that it does (modulo their count). A body longer than what is left is cut
// to what is left. The who byte says who sends and how the body is read:
//
//   bits 0-2  the sender: 0 .. 5 a player; 6 the player whose move the table awaits (the
//             clock runs on, at most a minute, until the table awaits one); 7 another server
//   bit 3     for a server sender: a gateway instead of the hall; for a player: the one who
//             created the table the run plays at instead (the player himself when none is open)
//   bit 4     the body goes as it stands; clear: its bytes are choices from which the request
//             is shaped into a well-formed message of the command, from what the table shows
//             (the sender's seat, the room, the cards he was dealt, the amounts he may bet)
//   bits 5-7  for the awaited sender of a table that awaits everybody at once (hundred,
//             lottery), which player: 0 .. 5 (6 and 7 count as 0 and 1); for a server
//             sender, not 0: no request at all but time passing, the pause byte's value
//             times 15 s (up to an hour: seats held for absent players, buy-ins nobody
//             answered, tables nobody started and game times run out between requests)

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dispatchfuzz {

// Who sends a request; kClock sends none, the clock runs on instead.
enum class Sender { kPlayer, kOwner, kAwaited, kServer, kClock };

// One request of the input.
struct Request {
  Sender sender = Sender::kPlayer;
  int player = 0;        // kPlayer, kOwner: the player; kAwaited: the one where all may move
  bool gateway = false;  // kServer: a gateway, else the hall
  bool shaped = true;    // the body is choices for the shaper, not the message itself
  int command = 0;       // the command number
  int pause_ms = 0;      // time that passes before the request arrives (kClock: all it does)
  std::string body;
};

struct FuzzInput {
  int kind_choice = 0;  // the raw kind byte; the world maps it to a room kind
  uint32_t seed = 0;    // seeds the deck and every random choice of the run
  std::vector<Request> requests;
};

// The longest input the fuzzer tries, and the most requests one input holds: sessions of
// hundreds of requests are the normal case, thousands fit.
constexpr size_t kMaxInputBytes = 65536;
constexpr size_t kMaxRequests = 8192;

// Reads `data`; `commands` is the set a command number picks from (not empty).
FuzzInput DecodeInput(const uint8_t* data, size_t size, const std::vector<int>& commands);

// The bytes of `input` (the inverse of DecodeInput, for writing seeds and sessions), and of its
// parts: the kind and seed, then each request, for writing a session as it goes.
std::string EncodeInput(const FuzzInput& input);
std::string EncodeHeader(int kind_choice, uint32_t seed);
std::string EncodeRequest(const Request& request);

// The pause a pause byte stands for: 0 for half the values (requests in a burst), else up to
// about 13 s, so that timers run out between requests. The byte of a pause rounds it to
// 100 ms.
int PauseFromByte(uint8_t byte);
uint8_t ByteOfPause(int pause_ms);
// The same for the time a clock request lets pass: 15 s a step, rounded down.
constexpr int kClockStepMs = 15000;
int WaitFromByte(uint8_t byte);
uint8_t ByteOfWait(int pause_ms);

}  // namespace dispatchfuzz
