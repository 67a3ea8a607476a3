#pragma once
// A redis-server of a test's own, on a port leased for its life (PortLease) in a temporary
// directory, that the test may stop and start again (never the shared server other tests use).

#include <sys/types.h>

#include <string>

#include "support/port_lease.h"
#include "support/temp_dir.h"

namespace testsupport {

class PrivateRedisServer {
 public:
  // `password` empty: the server asks for none. With `keeps_data` every write is on disk
  // before it is answered, so what the server held is there again after Stop (a crash) and
  // Start, as on a production server; without, every Start begins empty.
  explicit PrivateRedisServer(std::string password = "", bool keeps_data = false);
  ~PrivateRedisServer();  // stops the server
  PrivateRedisServer(const PrivateRedisServer&) = delete;
  PrivateRedisServer& operator=(const PrivateRedisServer&) = delete;

  // Starts the server (again on the same port after Stop) and waits until it answers;
  // false with the reason in *error.
  bool Start(std::string* error);
  // Kills the server (as a crash would) and waits for the process to end.
  void Stop();
  // Copies aside what the server holds on disk now (with `keeps_data`): the copy's folder, ""
  // when it could not be copied.
  std::string CopyData() const;
  // Kills the server and starts it again holding less than it had: what it held when `copy` was
  // taken (CopyData), or nothing when `copy` is empty, as a server without persistence, one
  // that lost its last second of writes or a replica taking over does. False with the reason
  // in *error.
  bool StartFrom(const std::string& copy, std::string* error);
  // Freezes and thaws the server: connections stay open, nothing is answered meanwhile. Pause
  // returns once the server is stopped: a command sent after it is not answered before Resume.
  void Pause();
  void Resume();
  // The server holds every write (CLIENT PAUSE ... WRITE) until ReleaseWrites, or until `ms`
  // have passed, while it goes on answering reads: a write sent meanwhile is carried out only
  // after a client that waits less gave it up, as when an answer comes late. A test that means a
  // late answer ends the hold itself (the bound is then no clock of its, only a guard); an
  // outage of a drawn length may give its length. False when the server refused.
  bool HoldWrites(int ms = 600000);
  // The hold ends: the writes held are carried out in order. False when the server refused.
  bool ReleaseWrites();
  // With `refuse`, the server refuses every write that may take memory ("OOM command not
  // allowed", as when it is out of memory) while it goes on answering reads and deletions;
  // without, it takes them again. False when the server refused the setting.
  bool RefuseWrites(bool refuse);

  int port() const { return lease_.port(); }

 private:
  // Whether this server (not another one that took the port) answers, its data loaded.
  bool Answers() const;
  // The server process's state as /proc tells it ('T': stopped), '?' when unknown.
  char State() const;
  // Runs an administrative `command` (no arguments with blanks); false when it was refused.
  bool Run(const std::string& command);
  // The folder of the server's append-only files.
  std::string DataDir() const { return dir_.File("appendonlydir"); }

  std::string password_;
  bool keeps_data_;
  TempDir dir_;
  PortLease lease_;
  const int port_ = lease_.port();
  pid_t pid_ = -1;
};

}  // namespace testsupport
