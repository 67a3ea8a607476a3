#include "support/private_redis_server.h"

#include <hiredis/hiredis.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {
PrivateRedisServer::PrivateRedisServer(std::string password, bool keeps_data)
    : password_(std::move(password)), keeps_data_(keeps_data) {}

PrivateRedisServer::~PrivateRedisServer() { Stop(); }

bool PrivateRedisServer::Start(std::string* error) {
  Stop();
  if (port_ == 0) {
    *error = "no port could be leased";
    return false;
  }
  std::vector<std::string> args = {
      "redis-server", "--port",    std::to_string(port_), "--bind", "127.0.0.1",
      "--save",       "",          "--appendonly",        keeps_data_ ? "yes" : "no",
      "--appendfsync", "always",   "--dir",               dir_.File(""),
      "--logfile",    dir_.File("redis.log")};
  if (!password_.empty()) {
    args.push_back("--requirepass");
    args.push_back(password_);
  }
  // Built before fork: the child of a threaded process may not allocate.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) {
    *error = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    // The server goes with the test process, also when a crash (a fuzzer's find) ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execvp(argv[0], argv.data());
    execv("/usr/bin/redis-server", argv.data());
    _exit(127);
  }
  // A bound only: a loaded machine may take seconds to start a server.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Answers()) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *error = "redis-server exited; see " + dir_.File("redis.log");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  *error = "redis-server did not answer on port " + std::to_string(port_);
  return false;
}

void PrivateRedisServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);  // also ends a paused server
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string PrivateRedisServer::CopyData() const {
  // Every write is on disk before it is answered: the files hold every write answered so far.
  static std::atomic<int> copies{0};
  const std::string copy = dir_.File("copy-" + std::to_string(++copies));
  std::error_code error;
  std::filesystem::copy(DataDir(), copy, std::filesystem::copy_options::recursive, error);
  return error ? "" : copy;
}

bool PrivateRedisServer::StartFrom(const std::string& copy, std::string* error) {
  Stop();
  std::error_code failed;
  std::filesystem::remove_all(DataDir(), failed);
  if (!failed && !copy.empty()) {
    std::filesystem::copy(copy, DataDir(), std::filesystem::copy_options::recursive, failed);
  }
  if (failed) {
    *error = "the data files were not put in place: " + failed.message();
    return false;
  }
  return Start(error);
}

void PrivateRedisServer::Pause() {
  if (pid_ <= 0) return;
  kill(pid_, SIGSTOP);
  // The signal only asks: a server busy on another processor (a loaded machine's may be kept
  // from it for milliseconds) answers what arrives meanwhile, until it stops.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (State() != 'T' && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

char PrivateRedisServer::State() const {
  // /proc/<pid>/stat: "<pid> (<name>) <state> ...".
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '?';
}

void PrivateRedisServer::Resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

bool PrivateRedisServer::HoldWrites(int ms) {
  return Run("CLIENT PAUSE " + std::to_string(ms) + " WRITE");
}

bool PrivateRedisServer::ReleaseWrites() { return Run("CLIENT UNPAUSE"); }

bool PrivateRedisServer::RefuseWrites(bool refuse) {
  // Above a limit of one byte, every command that may take memory is refused, as on a server
  // out of memory; reads and deletions go on.
  return Run(std::string("CONFIG SET maxmemory-policy noeviction maxmemory ") +
             (refuse ? "1" : "0"));
}

bool PrivateRedisServer::Run(const std::string& command) {
  // From a connection of its own: the clients' commands are the ones it acts on.
  timeval tv{1, 0};
  std::unique_ptr<redisContext, void (*)(redisContext*)> ctx(
      redisConnectWithTimeout("127.0.0.1", port_, tv), redisFree);
  if (!ctx || ctx->err != 0) return false;
  if (!password_.empty()) {
    freeReplyObject(redisCommand(ctx.get(), "AUTH %s", password_.c_str()));
  }
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  auto* reply = static_cast<redisReply*>(
      redisCommandArgv(ctx.get(), static_cast<int>(argv.size()), argv.data(), nullptr));
  const bool taken = reply != nullptr && reply->type != REDIS_REPLY_ERROR;
  freeReplyObject(reply);
  return taken;
}

bool PrivateRedisServer::Answers() const {
  timeval tv{0, 200000};
  std::unique_ptr<redisContext, void (*)(redisContext*)> ctx(
      redisConnectWithTimeout("127.0.0.1", port_, tv), redisFree);
  if (!ctx || ctx->err != 0) return false;
  const auto ask = [&](const char* command) {
    return std::unique_ptr<redisReply, void (*)(void*)>(
        static_cast<redisReply*>(redisCommand(ctx.get(), command)), freeReplyObject);
  };
  if (!password_.empty()) {
    freeReplyObject(redisCommand(ctx.get(), "AUTH %s", password_.c_str()));
  }
  // One still loading its data answers LOADING and refuses every command yet.
  const auto ping = ask("PING");
  if (ping == nullptr || ping->type == REDIS_REPLY_ERROR) return false;
  // The port is leased, yet a server of this test's own is told by its process id.
  const auto info = ask("INFO server");
  return info != nullptr && info->type != REDIS_REPLY_ERROR && info->str != nullptr &&
         std::string(info->str, info->len)
                 .find("process_id:" + std::to_string(pid_) + "\r\n") != std::string::npos;
}

}  // namespace testsupport
