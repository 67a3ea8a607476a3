#include "support/private_redis_server.h"

#include <arpa/inet.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

// A port nobody listens on right now.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace

PrivateRedisServer::PrivateRedisServer(std::string password, bool keeps_data)
    : password_(std::move(password)), keeps_data_(keeps_data), port_(FreePort()) {}

PrivateRedisServer::~PrivateRedisServer() { Stop(); }

bool PrivateRedisServer::Start(std::string* error) {
  Stop();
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
  for (int i = 0; i < 200; ++i) {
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

void PrivateRedisServer::Pause() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void PrivateRedisServer::Resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

bool PrivateRedisServer::HoldWrites(int ms) {
  return Run("CLIENT PAUSE " + std::to_string(ms) + " WRITE");
}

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
  auto* reply = static_cast<redisReply*>(redisCommand(ctx.get(), "PING"));
  // A server with a password answers PING with NOAUTH: it is up all the same. One still
  // loading its data answers LOADING and refuses every command yet.
  const bool up = reply != nullptr && !(reply->type == REDIS_REPLY_ERROR &&
                                        std::string(reply->str).rfind("LOADING", 0) == 0);
  freeReplyObject(reply);
  return up;
}

}  // namespace testsupport
