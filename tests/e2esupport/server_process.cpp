/*
 * Writes a run folder's two configuration files, forks and executes a server program there, and
 * reads back the pid file and logs it leaves. The pid and the exit code are shared state under one
 * mutex: Start sets the pid, and WaitExit clears it in the same locked step that reaps the child.
 * The destructor uses WaitExit and Signal to end a program that still runs.
 */
#include "e2esupport/server_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

const char* TestServer() { return VANTOR_TEST_SERVER; }
const char* GameServer() { return VANTOR_GAME_SERVER; }

ServerProcess::ServerProcess(const testsupport::ServiceEndpoints& ep, int sid,
                             const std::string& program, int lottery_type)
    : program_(program) {
  // The PID attribute names the file that PidFile reads back, so both names must change together.
  // It is relative, as is global.xml: Start changes into this folder before it executes the
  // program.
  dir_.Write("cfg.xml",
             "<config><cfg path=\"global.xml\"/><APP SID=\"" + std::to_string(sid) +
                 "\" PID=\"game.pid\"/><DB host=\"" + ep.mysql_host + "\" port=\"" +
                 std::to_string(ep.mysql_port) + "\" user=\"" + ep.mysql_user + "\" passwd=\"" +
                 ep.mysql_password + "\" game_db=\"" + ep.mysql_database +
                 "\" play_log_db=\"vantor_play_log\" office_db=\"vantor_office\" "
                 "app_log_db=\"vantor_app_log\"/>"
                 "<redis host=\"" + ep.redis_host + "\" port=\"" + std::to_string(ep.redis_port) +
                 "\" password=\"" + ep.redis_password +
                 "\"/><cost league_cost=\"0\" hide_cost=\"1\"/>"
                 "<client_min_version update_ver=\"0\"/><lottery type=\"" +
                 std::to_string(lottery_type) + "\"/></config>");
  const char* source = getenv("VANTOR_SOURCE_DIR");
  dir_.Write("global.xml", ReadFile(std::filesystem::path(source == nullptr ? VANTOR_SOURCE_TREE
                                                                            : source) /
                                    "config" / "global.xml"));
}

ServerProcess::~ServerProcess() {
  // WaitExit also answers -1 for a program that was never started. Signal is false then, which
  // keeps waitpid from being called with pid -1, meaning any child of this process.
  if (WaitExit(std::chrono::milliseconds(0)) == -1 && Signal(SIGKILL)) {
    std::lock_guard<std::mutex> lock(mu_);
    waitpid(pid_, nullptr, 0);
  }
}

bool ServerProcess::Start() {
  const std::string& program = program_;
  // Built before the fork: in the child of a process with several threads only async-signal-safe
  // calls are allowed, and building a string may allocate.
  const std::string folder = dir_.path().string();
  std::lock_guard<std::mutex> lock(mu_);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // The parent has already returned true by its own path, so a failed chdir or exec shows only
    // as exit code 127 from WaitExit. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    if (chdir(folder.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return true;
}

bool ServerProcess::Signal(int sig) {
  // Until the reap, which takes the same lock, the pid is the program's (an exited one is kept
  // as a zombie): never another process's. Never kill(-1, ...): that signals every process of
  // the user.
  std::lock_guard<std::mutex> lock(mu_);
  return pid_ > 0 && kill(pid_, sig) == 0;
}

pid_t ServerProcess::pid() const {
  std::lock_guard<std::mutex> lock(mu_);
  return pid_;
}

int ServerProcess::WaitExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The child is polled before the deadline is checked, so a limit of 0 is one look without
  // waiting. The lock is released for each 20 ms sleep, which lets Signal and pid() in between
  // polls.
  while (true) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // After the reap, later calls get the remembered code again.
      if (pid_ <= 0) return exit_code_;
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        // A death by signal is told apart by adding 128: SIGKILL, signal 9, gives 137.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
      }
      if (done < 0) return -2;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ServerProcess::Log() const {
  std::string text;
  // Directory order is unspecified, so the texts of several log files may not be joined in order
  // of time.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    if (entry.is_regular_file() && entry.path().filename().string().find(".log.") !=
                                       std::string::npos) {
      text += ReadFile(entry.path());
    }
  }
  return text;
}

std::string ServerProcess::PidFile() const {
  const std::filesystem::path path = dir_.path() / "game.pid";
  return std::filesystem::exists(path) ? ReadFile(path) : std::string();
}

}  // namespace e2e
