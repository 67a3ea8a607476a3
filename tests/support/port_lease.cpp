#include "support/port_lease.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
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

// The lease's range: the ports just below the kernel's own, above the privileged ones.
int FirstLeasedPort() { return std::max(1025, FirstKernelPort() - kLeasedPorts); }

}  // namespace

PortLease::PortLease()
    : lease_(kLockFolder, FirstLeasedPort(), FirstKernelPort() - FirstLeasedPort(), Bindable) {}

}  // namespace testsupport
