// Replays files (or every file of the directories named) through a fuzz target, so that the
// checked-in corpus, and every crash once found and added to it, runs in the normal build.
// Every input must fit the target's own -max_len.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The -max_len the target gives libFuzzer.
size_t TargetMaxLen(const char* program) {
  char* args[] = {const_cast<char*>(program), nullptr};
  int argc = 1;
  char** argv = args;
  LLVMFuzzerInitialize(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-max_len=", 9) == 0) return std::strtoul(argv[i] + 9, nullptr, 10);
  }
  return 0;
}

// Runs one input; false when it is longer than the fuzzer would ever try.
bool Replay(const std::filesystem::path& file, size_t max_len) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  if (bytes.size() > max_len) {
    std::fprintf(stderr, "%s: %zu bytes, more than the target's -max_len=%zu\n",
                 file.c_str(), bytes.size(), max_len);
    return false;
  }
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t max_len = TargetMaxLen(argv[0]);
  size_t replayed = 0;
  bool fits = true;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) {
          fits = Replay(entry.path(), max_len) && fits;
          ++replayed;
        }
      }
    } else {
      fits = Replay(arg, max_len) && fits;
      ++replayed;
    }
  }
  std::printf("replayed %zu inputs\n", replayed);
  return replayed > 0 && fits ? 0 : 1;  // an empty corpus is a broken test, not a pass
}
