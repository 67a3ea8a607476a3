#pragma once
// One Redis connection kept up by a thread of its own. The thread sends the queued
// commands, hands every reply to its command's handler (or, on a subscriber's connection,
// every message to one handler), notices when the server goes away, and reconnects in the
// background. Nobody waits without a bound: a command that cannot be answered gets an
// error reply at once.
//
// A synchronous call on an idle connection skips the thread: the caller writes its command
// and reads the reply on the socket itself, as a bare client would, which saves the two
// hand-offs between threads. Whoever reads or writes the socket holds io_mu_.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/RedisReply.h"

struct redisContext;

namespace redis {

// Connection states as the logs number them.
enum class ConnectState {
  kDropped = 0,
  kStart = 1,
  kSleeping = 2,
  kOk = 3,
  kFailed = 4,
  kLookupFailed = 5,
  kStopped = 6
};

using ReplyHandler = std::function<void(const Reply&)>;
using StateHandler = std::function<void(const std::string& host, int port, ConnectState state)>;
using Command = std::vector<std::string>;  // the command name, then its arguments (binary-safe)

struct ConnectOptions {
  std::string password;  // AUTH on every new connection, only when not empty
  std::chrono::milliseconds connect_timeout{1000};
  // The longest wait between reconnection attempts: a lost connection is retried at once,
  // then after waits that double up to this (RetrySchedule).
  std::chrono::milliseconds reconnect_interval{1000};
  int max_reconnects = 31536000;  // attempts after a failure or a drop; 0 never retries
  // How long a synchronous caller waits for a reply (Client::Call, CRedisWrapper).
  std::chrono::milliseconds reply_timeout{1000};
  // A command unanswered this long means the server is gone: the connection is dropped.
  std::chrono::milliseconds io_timeout{10000};
  StateHandler on_state;  // every state change, on the connection's thread
  ReplyHandler on_auth;   // the reply to each AUTH, on the connection's thread
};

class Connection {
 public:
  // `on_push`, when set, makes this a subscriber's connection: every reply goes to it, and
  // `on_connect` gives the commands to send first on every new connection.
  explicit Connection(ReplyHandler on_push = nullptr,
                      std::function<std::vector<Command>()> on_connect = nullptr);
  ~Connection();  // Stop()
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Starts the thread, which connects to host:port and keeps reconnecting as `options`
  // say. Waits for the first attempt and returns whether it succeeded (the reason in
  // *error when not); the thread goes on either way. Stops a previous thread first: other
  // threads may go on calling meanwhile, their commands failing at once until the new thread
  // runs. Start and Stop are called by the connection's owner, one at a time.
  bool Start(const std::string& host, int port, const ConnectOptions& options, std::string* error);

  // Stops the thread and closes the connection; every command still outstanding gets an
  // error reply. No handler runs after Stop returns.
  void Stop();

  bool IsConnected() const { return connected_; }
  // The options' reply time-out as the last Start gave it. From any thread.
  std::chrono::milliseconds reply_timeout() const;

  // Queues a command; nothing leaves before Flush. `on_reply` runs once, on the
  // connection's thread, with the server's reply or an error reply saying why there is
  // none; at once, on the calling thread, when the connection is not started. A
  // subscriber's connection ignores `on_reply`.
  void Enqueue(Command command, ReplyHandler on_reply);
  // Commits what is queued and wakes the thread to send it.
  void Flush();
  // Waits until no command is queued or awaiting its reply (handlers included); false
  // when `timeout` passed first.
  bool WaitIdle(std::chrono::milliseconds timeout);

  // Sends `command` and waits for its reply at most `timeout`: on the calling thread when
  // nothing else is outstanding, else behind the others through the connection's thread.
  // An error reply when none came in time; the late reply is then read and dropped, never
  // taken for the reply of a later command.
  Reply Call(Command command, std::chrono::milliseconds timeout);
  // Sends `commands` together, none of another caller's between them, and waits at most
  // `timeout` for all their replies, given in the commands' order: the server's, or an error
  // reply when none came in time (the late one is then read and dropped) or the connection
  // failed. Straight over the socket from the calling thread when nothing else is outstanding,
  // else behind the others through the connection's thread. *timed_out (when given) tells
  // whether a reply did not come in time.
  std::vector<Reply> CallAll(const std::vector<Command>& commands,
                             std::chrono::milliseconds timeout, bool* timed_out = nullptr);

 private:
  using Clock = std::chrono::steady_clock;
  struct Queued {
    Command command;
    ReplyHandler on_reply;
  };
  struct Awaiting {
    ReplyHandler on_reply;
    Clock::time_point sent_at;
  };

  // Queues `commands` one after the other, none of another caller's between them (a
  // transaction sent as MULTI, its commands and EXEC holds its own commands alone), as Enqueue
  // queues each.
  void EnqueueTogether(std::vector<Queued> commands);
  // The direct form of CallAll; false, with nothing sent, when the connection is not idle,
  // not up, or this is the connection's own thread.
  bool CallDirect(const std::vector<Command>& commands, std::chrono::milliseconds timeout,
                  std::vector<Reply>* replies, bool* timed_out);
  // Waits until the socket has bytes to read (or is closed) or `deadline` passes.
  bool WaitReadable(Clock::time_point deadline) const;
  void Run(std::promise<std::string> first_attempt);
  bool Open(std::string* error, ConnectState* failure);
  void Close();
  void Serve();
  // With io_mu_ held: writes the committed commands; false when that lost the connection.
  bool SendCommitted();
  // With io_mu_ held: reads what the socket has and hands the replies on.
  void ReadReplies();
  void Deliver(const Reply& reply);
  void Drop(const std::string& reason);
  // Fails every command queued meanwhile until `deadline` or Stop; false on Stop.
  bool SleepFailing(Clock::time_point deadline, const std::string& reason);
  // Fails the committed commands, and with `uncommitted` those not yet committed too.
  void FailQueued(const std::string& reason, bool uncommitted = false);
  void Complete(const ReplyHandler& on_reply, const Reply& reply);
  void Notify(ConnectState state);
  bool Stopping() const;
  void Wake();
  void DrainWake();
  std::string Where() const;

  const ReplyHandler on_push_;
  const std::function<std::vector<Command>()> on_connect_;
  // Written by Start under mu_ while no thread runs; the thread reads them as they are, other
  // threads under mu_ (or io_mu_, which a stop waits for).
  std::string host_;
  int port_ = 0;
  ConnectOptions options_;
  int wake_[2] = {-1, -1};  // a self-pipe: a byte written wakes the thread's poll
  std::thread thread_;      // Start and Stop only
  std::atomic<bool> connected_{false};

  // The socket and what was sent on it. Replaced by the connection's thread only; read,
  // written and parsed by whoever holds io_mu_ (taken before mu_ when both are held).
  std::mutex io_mu_;
  redisContext* ctx_ = nullptr;
  std::deque<Awaiting> awaiting_;  // sent, in the order their replies will come
  std::string broken_;             // why a direct call gave the socket up; the thread drops it

  mutable std::mutex mu_;
  std::condition_variable idle_;
  std::deque<Queued> queue_;      // queued, waiting for a commit
  std::deque<Queued> committed_;  // committed, waiting for the thread to send them
  size_t outstanding_ = 0;        // queued, awaiting a reply, or in a direct call
  bool running_ = false;
  bool stopping_ = false;
  std::thread::id serving_;  // the thread's, from its first step on
};

}  // namespace redis
