#include "poker/RandomSource.h"

#include <stdlib.h>

#include <mutex>

namespace {

// The kernel's generator through arc4random_buf, fetched in blocks so a 52-card shuffle
// costs one system call instead of fifty-one.
class SystemSource : public RandomSource {
 public:
  uint32_t Uniform(uint32_t bound) override {
    // Values below 2^32 mod bound would make the low results more likely; skip them.
    const uint32_t threshold = (0u - bound) % bound;
    std::lock_guard<std::mutex> lock(mu_);
    for (;;) {
      const uint32_t value = Next();
      if (value >= threshold) return value % bound;
    }
  }

 private:
  uint32_t Next() {
    if (next_ == kBlock) {
      arc4random_buf(block_, sizeof(block_));
      next_ = 0;
    }
    return block_[next_++];
  }

  static constexpr int kBlock = 64;
  std::mutex mu_;
  uint32_t block_[kBlock];
  int next_ = kBlock;
};

}  // namespace

RandomSource& SystemRandom() {
  static SystemSource random;
  return random;
}

namespace {
RandomSource* installed_game_random = nullptr;
}  // namespace

RandomSource& GameRandom() {
  return installed_game_random != nullptr ? *installed_game_random : SystemRandom();
}

RandomSource* InstallGameRandom(RandomSource* random) {
  RandomSource* previous = installed_game_random;
  installed_game_random = random;
  return previous;
}

uint32_t SeededRandom::Uniform(uint32_t bound) {
  // Reject the top partial block of the 64-bit range so every value is equally likely.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  uint64_t value;
  do {
    value = engine_();
  } while (value >= limit);
  return static_cast<uint32_t>(value % bound);
}
