#include "vantor2/mysql_link.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace vantor2 {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the library waits for (MYSQL_WAIT_*) as poll events, and what happened as its flags.
short PollEvents(int waiting) {
  short events = 0;
  if (waiting & MYSQL_WAIT_READ) events |= POLLIN;
  if (waiting & MYSQL_WAIT_WRITE) events |= POLLOUT;
  if (waiting & MYSQL_WAIT_EXCEPT) events |= POLLPRI;
  return events;
}

int Occurred(short revents) {
  int occurred = 0;
  // An error or a hang-up is for the library to read and report.
  if (revents & (POLLIN | POLLERR | POLLHUP)) occurred |= MYSQL_WAIT_READ;
  if (revents & (POLLOUT | POLLERR)) occurred |= MYSQL_WAIT_WRITE;
  if (revents & POLLPRI) occurred |= MYSQL_WAIT_EXCEPT;
  return occurred;
}

}  // namespace

bool ConnectWithin(MYSQL* mysql, const LinkTarget& target, milliseconds limit, bool* timed_out) {
  mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr);
  const Clock::time_point deadline = Clock::now() + limit;
  MYSQL* linked = nullptr;
  int waiting = mysql_real_connect_start(
      &linked, mysql, target.host.c_str(), target.user.c_str(), target.password.c_str(),
      target.database.c_str(), target.port,
      target.unix_socket.empty() ? nullptr : target.unix_socket.c_str(), target.client_flags);
  bool ran_out = false;
  while (waiting != 0) {
    // Milliseconds to wait: what is left of the limit, of the library's own time-out when it
    // has one; -1 for neither.
    int wait = -1;
    if (limit > milliseconds(0)) {
      wait = static_cast<int>(
          std::max(milliseconds(0), std::chrono::ceil<milliseconds>(deadline - Clock::now()))
              .count());
    }
    if (waiting & MYSQL_WAIT_TIMEOUT) {
      const int own = static_cast<int>(mysql_get_timeout_value_ms(mysql));
      wait = wait < 0 ? own : std::min(wait, own);
    }
    pollfd link{static_cast<int>(mysql_get_socket(mysql)), PollEvents(waiting), 0};
    const int polled = poll(&link, 1, wait);
    if (polled < 0 && errno == EINTR) continue;
    // A wait that ran out, the library's own or the limit, is a time-out for the library: it
    // ends the connect with an error of its own, waiting for nothing more.
    const int occurred = polled > 0 ? Occurred(link.revents) : MYSQL_WAIT_TIMEOUT;
    ran_out = ran_out || occurred == MYSQL_WAIT_TIMEOUT;
    waiting = mysql_real_connect_cont(&linked, mysql, occurred);
  }
  *timed_out = linked == nullptr && ran_out;
  return linked != nullptr;
}

}  // namespace vantor2
