#pragma once
// A number that no other lease of the same kind holds while this one lives, across every test
// process of the machine: a lock on a file named after the number, in the kind's folder, keeps
// every other lease off it until the lease ends (the lock goes with the process, also when it
// is killed). Ids a test builds from a number of its own never meet those of a test running
// beside it, as ids built from the process id modulo some size do whenever two process ids
// differ by a multiple of that size.
//
//   const int room = 100000 + testsupport::ProcessSlot() * 200;  // a block of this process's own

#include <functional>
#include <string>

namespace testsupport {

class NumberLease {
 public:
  // Leases a number of [first, first + count) that `usable` (when given) accepts now, under
  // `folder` (one per kind of number). Leases made at the same moment try different numbers
  // first, and so does each new lease, so that a number is seldom given again at once. number()
  // is -1 when none could be had.
  NumberLease(const std::string& folder, int first, int count,
              const std::function<bool(int)>& usable = nullptr);
  ~NumberLease();
  NumberLease(const NumberLease&) = delete;
  NumberLease& operator=(const NumberLease&) = delete;

  int number() const { return number_; }

 private:
  int number_ = -1;
  int lock_fd_ = -1;
};

// How many process slots there are.
constexpr int kProcessSlots = 4000;
// The slot of this test process, leased on first use for the rest of its life: a number below
// kProcessSlots that no other test process running now holds. Should no lease be had, the
// process id modulo kProcessSlots (logged).
int ProcessSlot();

}  // namespace testsupport
