#include "support/port_lease.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>

namespace testsupport {
namespace {

// Where the lock files live: one folder for every test process of the machine, whichever
// work tree or user runs it.
constexpr const char* kLockFolder = "/tmp/vantor-test-ports";
// How many ports below the kernel's own range are leased from.
constexpr int kLeasedPorts = 8192;

// The first port the kernel hands out by itself (binds to port 0, outgoing connections).
int FirstKernelPort() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  if (!(range >> low) || low <= 1024) low = 32768;
  return low;
}

// Whether a server could listen on `port` of 127.0.0.1 now (as redis-server and asio's
// acceptor bind: reusing an address whose connections are closing).
bool Bindable(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return free;
}

}  // namespace

PortLease::PortLease() {
  mkdir(kLockFolder, 01777);
  chmod(kLockFolder, 01777);  // whatever the creator's umask
  const int last = FirstKernelPort() - 1;
  const int first = std::max(1025, last + 1 - kLeasedPorts);
  const int count = last - first + 1;
  // Processes starting together try different ports first.
  const int start = static_cast<int>(std::random_device{}() % static_cast<unsigned>(count));
  for (int i = 0; i < count; ++i) {
    const int port = first + (start + i) % count;
    const std::string file = std::string(kLockFolder) + "/" + std::to_string(port);
    const int fd = open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && Bindable(port)) {
      port_ = port;
      lock_fd_ = fd;
      return;
    }
    close(fd);
  }
}

PortLease::~PortLease() {
  if (lock_fd_ >= 0) close(lock_fd_);
}

}  // namespace testsupport
