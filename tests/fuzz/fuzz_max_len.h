#pragma once
// The longest input a fuzz target is given. Unless told, libFuzzer takes it from the corpus,
// and a corpus of small seeds gives 4096 bytes, so packets of the largest size, and inputs
// holding several of them, would never be tried. Each target states its bound with
// FUZZ_MAX_LEN; a -max_len on the command line still wins. The corpus replay checks every
// seed against the same bound, since libFuzzer would cut a longer one short.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace vantor2_fuzz {

// Adds "-max_len=<bytes>" to the arguments unless they carry one.
inline int AddMaxLen(int* argc, char*** argv, size_t bytes) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
  }
  static std::string flag;
  static std::vector<char*> args;
  flag = "-max_len=" + std::to_string(bytes);
  args.assign(*argv, *argv + *argc);
  args.push_back(&flag[0]);
  *argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  *argv = args.data();
  return 0;
}

}  // namespace vantor2_fuzz

// libFuzzer calls LLVMFuzzerInitialize before it reads its flags.
#define FUZZ_MAX_LEN(bytes)                                          \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {     \
    return vantor2_fuzz::AddMaxLen(argc, argv, (bytes));             \
  }
