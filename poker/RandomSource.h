#pragma once
// Where every shuffle and card draw takes its randomness from. The process default is a
// cryptographically strong generator, so no player can predict a deck from earlier
// deals or the server's start time; tests inject a seeded engine to replay a deck.

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniformly distributed integer in [0, bound), without modulo bias. bound >= 1.
  virtual uint32_t Uniform(uint32_t bound) = 0;
};

// The process-wide strong source: the kernel's generator through arc4random, never
// seeded by this process. Lives until the process exits; safe to use from any thread.
RandomSource& SystemRandom();

// The source every deck, shuffle and random choice of the game draws from: SystemRandom(),
// unless a test installed another to replay a whole run (the server never does). A deck
// keeps the source it was built with, so a test installs its own before it builds the rooms.
RandomSource& GameRandom();
// Installs `random` (not owned; it must outlive every use, null puts SystemRandom() back)
// and answers the one it replaces, so the test can put it back. Event-loop thread only.
RandomSource* InstallGameRandom(RandomSource* random);

// A deterministic source: the same seed gives the same sequence. For tests and replays
// only, never for real games.
class SeededRandom : public RandomSource {
 public:
  explicit SeededRandom(uint64_t seed) : engine_(seed) {}
  uint32_t Uniform(uint32_t bound) override;

 private:
  std::mt19937_64 engine_;
};

// Unbiased Fisher-Yates: every order of `items` is equally likely.
template <typename T>
void ShuffleWith(std::vector<T>& items, RandomSource& random) {
  for (size_t i = items.size(); i > 1; --i) {
    size_t j = random.Uniform(static_cast<uint32_t>(i));
    if (j != i - 1) std::swap(items[i - 1], items[j]);
  }
}
