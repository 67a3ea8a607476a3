/*
 * Leases a number through an exclusive, non-blocking flock on a file named after it, held by an
 * open descriptor; ProcessSlot keeps one such lease until the process ends.
 */
#include "support/number_lease.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace testsupport {

NumberLease::NumberLease(const std::string& folder, int first, int count,
                         const std::function<bool(int)>& usable) {
  mkdir(folder.c_str(), 01777);
  chmod(folder.c_str(), 01777);  // whatever the creator's umask: every user's tests share it
  if (count <= 0) return;
  const int start = static_cast<int>(std::random_device{}() % static_cast<unsigned>(count));
  for (int i = 0; i < count; ++i) {
    // With first 10, count 4 and start 2 this tries 12, 13, 10, 11.
    const int number = first + (start + i) % count;
    const std::string file = folder + "/" + std::to_string(number);
    // Close-on-exec, or a program the test starts would inherit the lock and could outlive the
    // lease.
    const int fd = open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && (!usable || usable(number))) {
      number_ = number;
      lock_fd_ = fd;
      return;
    }
    close(fd);
  }
}

NumberLease::~NumberLease() {
  // The file stays: were it unlinked, two leases could lock different files of one name.
  if (lock_fd_ >= 0) close(lock_fd_);
}

int ProcessSlot() {
  // Never destroyed: the lock goes with the process.
  static const NumberLease* const lease =
      new NumberLease("/tmp/vantor-test-slots", 0, kProcessSlots);
  static const int slot = [] {
    if (lease->number() >= 0) return lease->number();
    LOG(ERROR) << "no process slot could be leased, the process id stands in for one";
    return static_cast<int>(getpid() % kProcessSlots);
  }();
  return slot;
}

}  // namespace testsupport
