#pragma once
// A MySQL link made within one time limit: the TCP connect, the server's greeting, the log-in and
// the init commands together. The client library's own connect gives each of them a time-out of
// its own (the connect time-out for the connect and the greeting, the read time-out for each
// answer of the log-in), so a server that stalls in the middle of a handshake holds its caller
// for several; this one drives the library's non-blocking connect and gives up once the limit
// has passed, wherever the handshake stands.

#include <mysql.h>

#include <chrono>
#include <string>

namespace vantor2 {

// Where and as whom a link is made: mysql_real_connect's arguments.
struct LinkTarget {
  std::string host;
  std::string user;
  std::string password;
  std::string database;
  unsigned port = 0;
  std::string unix_socket;  // empty: TCP
  unsigned long client_flags = 0;
};

// Connects `mysql` (from mysql_init, its options set; this sets MYSQL_OPT_NONBLOCK, and later
// blocking calls on it keep their own time-outs) to `target`, giving up once `limit` has passed
// (zero: no limit but the library's own time-outs). True when linked; false with the library's
// error on `mysql`, *timed_out telling whether the limit ran out.
bool ConnectWithin(MYSQL* mysql, const LinkTarget& target, std::chrono::milliseconds limit,
                   bool* timed_out);

}  // namespace vantor2
