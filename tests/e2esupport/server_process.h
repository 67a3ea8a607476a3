#pragma once
// The game server program as a child process in a run folder of its own: the configuration it
// reads, its start, its signals, its exit, its pid file and its log.

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>

#include "support/service_endpoints.h"
#include "support/temp_dir.h"

namespace e2e {

// The server programs of this build.
const char* TestServer();  // the server program with the harness's stand-in room as hold'em
const char* GameServer();  // vantor-game-server, with this build's room kinds

class ServerProcess {
 public:
  // A run folder with cfg.xml (server `sid`, the services of `ep`, the pid file "game.pid",
  // the lottery's `lottery_type`: 1 on a lottery server) and the example global.xml of the
  // source tree, for `program`.
  ServerProcess(const testsupport::ServiceEndpoints& ep, int sid,
                const std::string& program = TestServer(), int lottery_type = 0);
  // Kills a server still running.
  ~ServerProcess();

  const testsupport::TempDir& dir() const { return dir_; }
  // Starts the program in the run folder; false when it cannot be started.
  bool Start();
  // Sends `sig` to the program: true when sent, false when it is not running (never started or
  // reaped). Any thread: a signal never crosses the reap of WaitExit, so it never reaches a pid
  // the system may have given to another process since.
  bool Signal(int sig);
  // Waits at most `limit` for the exit; its code, or -1 when it is still running.
  int WaitExit(std::chrono::milliseconds limit);
  // The program's pid until its exit is reaped, then -1.
  pid_t pid() const;
  // The text of every log file in the run folder.
  std::string Log() const;
  // The pid file's content; "" when it does not exist.
  std::string PidFile() const;

 private:
  testsupport::TempDir dir_;
  std::string program_;
  mutable std::mutex mu_;  // a signal and the reap of the exit one at a time
  pid_t pid_ = -1;         // guarded by mu_
  int exit_code_ = -1;     // guarded by mu_
};

}  // namespace e2e
