#pragma once
// The bytes of a shaped request, read as choices: each choice takes the next byte, and once
// they run out every choice is the first option, so that a short body still shapes a whole
// message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dispatchfuzz {

class Choices {
 public:
  explicit Choices(const std::string& bytes) : bytes_(bytes) {}

  // A number from 0 to n - 1 (n > 0).
  int Pick(int n) {
    const int byte = at_ < bytes_.size() ? static_cast<uint8_t>(bytes_[at_]) : 0;
    ++at_;
    return byte % n;
  }
  bool Flag() { return Pick(2) == 1; }
  // One of `options` (not empty).
  template <typename T>
  const T& OneOf(const std::vector<T>& options) {
    return options[static_cast<size_t>(Pick(static_cast<int>(options.size())))];
  }
  // The first of `options` (the one that fits best) half the time, else any of them.
  template <typename T>
  const T& Likely(const std::vector<T>& options) {
    return Flag() ? options.front() : OneOf(options);
  }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

}  // namespace dispatchfuzz
