// Writes the seed corpus of the dispatch fuzzer into the folder given: one input per accepted
// command, whose single request comes from a player seated at the open table (the server
// manager for the administrators' commands) with a shaped body of no choices (every required
// field set to the first value that fits it), so that it reaches its handler; the room kinds
// take turns over the commands. One more lets an hour pass on the clock. (The long sessions
// beside them, from which the fuzzer goes deep at once, are written by soak_dispatch --write.)
//
//   dispatch_seeds tests/fuzz/corpus/dispatch

#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz_commands.h"
#include "fuzz_input.h"
#include "fuzz_site.h"

namespace {

constexpr int kKinds = 5;

void Write(const std::string& path, const dispatchfuzz::FuzzInput& input) {
  std::ofstream(path, std::ios::binary) << dispatchfuzz::EncodeInput(input);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<int>& commands = dispatchfuzz::AcceptedCommands();
  for (size_t i = 0; i < commands.size(); ++i) {
    dispatchfuzz::Request request;
    request.command = commands[i];
    const bool administration = request.command == 311 || request.command == 1138 ||
                                request.command == 1140;
    request.player = administration ? dispatchfuzz::kManager : 1;
    dispatchfuzz::FuzzInput input;
    input.kind_choice = static_cast<int>(i % kKinds);
    input.requests.push_back(request);
    Write(folder + "/seed-" + std::to_string(request.command), input);
  }
  dispatchfuzz::Request wait;
  wait.sender = dispatchfuzz::Sender::kClock;
  wait.pause_ms = 255 * dispatchfuzz::kClockStepMs;
  dispatchfuzz::FuzzInput input;
  input.requests.push_back(wait);
  Write(folder + "/seed-clock", input);
  std::printf("wrote %zu seeds\n", commands.size() + 1);
  return 0;
}
