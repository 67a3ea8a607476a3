#pragma once
// A TCP port on 127.0.0.1 that only this lease's holder listens on while it lives, for a server
// a test starts itself and may stop and start again on the same port.
//
// A port found by binding port 0 and closing the socket is free for a moment only: the next
// bind to port 0 of any process (another test's server, relay or listener) may get it before
// the test's server binds it, and two tests then talk to one server, which goes away with the
// test that owns it. A leased port lies below the range the kernel hands out by itself, so no
// bind to port 0 and no outgoing connection is given it, and a lock on a file named after it
// keeps every other lease, of this process or another, off it until the lease ends (the lock
// goes with the process, also when it is killed).

#include "support/number_lease.h"

namespace testsupport {

class PortLease {
 public:
  // Leases a port nobody listens on now; port() is 0 when none could be had.
  PortLease();
  PortLease(const PortLease&) = delete;
  PortLease& operator=(const PortLease&) = delete;

  int port() const { return lease_.number() > 0 ? lease_.number() : 0; }

 private:
  NumberLease lease_;
};

}  // namespace testsupport
