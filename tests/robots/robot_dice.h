#pragma once
// Dice for robot tests: every draw answers the next value the test queued (rolls and
// picks from one queue), and every draw is recorded with the bounds it was asked for.

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "src/RobotDice.h"

namespace robots_test {

class QueuedDice : public RobotDice {
 public:
  enum class Pick { kLow, kHigh };

  // Queues the answers of the next rolls / Between draws, in order.
  QueuedDice& Then(int value) {
    queued_.push_back(value);
    return *this;
  }
  // How Amount answers: its lower or its upper bound.
  void AmountsAt(Pick pick) { amount_pick_ = pick; }

  int Roll(int faces) override {
    rolls.push_back(faces);
    return Next(0);
  }
  int Between(int lo, int hi) override {
    betweens.emplace_back(lo, hi);
    return Next(lo);
  }
  // Reverses the order, so a test can tell the dice's order from the input's.
  void Shuffle(std::vector<uint32_t>& ids) override { std::reverse(ids.begin(), ids.end()); }
  fund_type Amount(fund_type lo, fund_type hi) override {
    amounts.emplace_back(lo.GetValue(), hi.GetValue());
    return amount_pick_ == Pick::kLow ? lo : hi;
  }

  std::vector<int> rolls;                          // faces of every roll
  std::vector<std::pair<int, int>> betweens;       // bounds of every Between draw
  std::vector<std::pair<double, double>> amounts;  // bounds of every Amount draw

 private:
  // The next queued value, or `otherwise` when the queue is empty.
  int Next(int otherwise) {
    if (queued_.empty()) return otherwise;
    const int value = queued_.front();
    queued_.pop_front();
    return value;
  }

  std::deque<int> queued_;
  Pick amount_pick_ = Pick::kLow;
};

}  // namespace robots_test
