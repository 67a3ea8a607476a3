/*
 * Runs one hiredis connection on a thread of its own and matches replies to commands by their
 * order. Flush moves commands from queue_ to committed_, where the thread takes them, writes them
 * and notes each in awaiting_ until its reply comes; CallAll may instead use the socket from the
 * calling thread when nothing is outstanding. io_mu_ guards the exchange on the socket, awaiting_
 * and broken_; mu_ guards the queues, outstanding_ and the running flags. Where both are held,
 * io_mu_ is taken first. With a push handler, replies go to it and are matched to no command.
 */
#include "Common/RedisConnection.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <hiredis/hiredis.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "Common/RedisRetry.h"

namespace redis {
namespace {

// Splits into whole seconds and the rest in microseconds: 1500 ms gives 1 s and 500000 us.
timeval ToTimeval(std::chrono::milliseconds ms) {
  timeval tv;
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

std::string NoReplyWithin(std::chrono::milliseconds timeout) {
  return "no reply within " + std::to_string(timeout.count()) + " ms";
}

// Only formats the command into the context's output buffer; nothing is written to the socket
// until redisBufferWrite. Passing lengths keeps arguments with zero bytes whole.
void Append(redisContext* ctx, const Command& command) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& arg : command) {
    argv.push_back(arg.data());
    lengths.push_back(arg.size());
  }
  redisAppendCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lengths.data());
}

}  // namespace

Connection::Connection(ReplyHandler on_push, std::function<std::vector<Command>()> on_connect)
    : on_push_(std::move(on_push)), on_connect_(std::move(on_connect)) {
  // Both ends are non-blocking: Wake must not stall its caller on a full pipe, and DrainWake
  // relies on a failing read to end its loop.
  if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) PLOG(FATAL) << "pipe2";
}

Connection::~Connection() {
  Stop();
  close(wake_[0]);
  close(wake_[1]);
}

bool Connection::Start(const std::string& host, int port, const ConnectOptions& options,
                       std::string* error) {
  Stop();
  {
    std::lock_guard<std::mutex> lock(mu_);
    host_ = host;
    port_ = port;
    options_ = options;
    running_ = true;
    stopping_ = false;
  }
  // The thread reports its first attempt through this promise, an empty string meaning success,
  // and Start blocks until then.
  std::promise<std::string> first_attempt;
  std::future<std::string> first_error = first_attempt.get_future();
  thread_ = std::thread(&Connection::Run, this, std::move(first_attempt));
  *error = first_error.get();
  return error->empty();
}

void Connection::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!running_) return;
    stopping_ = true;
  }
  Wake();
  // Joined without holding mu_, since the thread needs that mutex to see stopping_ and to fail
  // what is left.
  thread_.join();
  std::lock_guard<std::mutex> lock(mu_);
  running_ = false;
  // A finished thread's id may be given to a new thread, which CallDirect would then mistake for
  // the connection's own.
  serving_ = std::thread::id();
}

std::chrono::milliseconds Connection::reply_timeout() const {
  std::lock_guard<std::mutex> lock(mu_);
  return options_.reply_timeout;
}

void Connection::Enqueue(Command command, ReplyHandler on_reply) {
  std::vector<Queued> one;
  one.push_back(Queued{std::move(command), std::move(on_reply)});
  EnqueueTogether(std::move(one));
}

void Connection::EnqueueTogether(std::vector<Queued> commands) {
  if (on_push_) {
    for (Queued& queued : commands) queued.on_reply = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (running_ && !stopping_) {
      // Counted from queueing, not from sending, so a command nobody has flushed yet keeps
      // WaitIdle waiting and direct calls off the socket.
      if (!on_push_) outstanding_ += commands.size();
      // The whole batch is appended under one hold of mu_, so no other caller's command can land
      // inside it.
      std::move(commands.begin(), commands.end(), std::back_inserter(queue_));
      return;
    }
  }
  for (const Queued& queued : commands) {
    if (queued.on_reply) queued.on_reply(Reply::Error("not connected: client not started"));
  }
}

void Connection::Flush() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Takes everything queued so far, including commands other callers have not committed
    // themselves.
    std::move(queue_.begin(), queue_.end(), std::back_inserter(committed_));
    queue_.clear();
  }
  Wake();
}

void Connection::Wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up, so a failed write loses nothing.
  ssize_t ignored = write(wake_[1], &byte, 1);
  (void)ignored;
}

bool Connection::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  return idle_.wait_for(lock, timeout, [this] { return outstanding_ == 0; });
}

Reply Connection::Call(Command command, std::chrono::milliseconds timeout) {
  return CallAll({std::move(command)}, timeout).front();
}

std::vector<Reply> Connection::CallAll(const std::vector<Command>& commands,
                                       std::chrono::milliseconds timeout, bool* timed_out) {
  bool late = false;
  if (timed_out == nullptr) timed_out = &late;
  *timed_out = false;
  std::vector<Reply> replies;
  if (commands.empty() || CallDirect(commands, timeout, &replies, timed_out)) return replies;
  std::vector<std::future<Reply>> answers;
  std::vector<Queued> together;
  for (const Command& command : commands) {
    auto promise = std::make_shared<std::promise<Reply>>();
    answers.push_back(promise->get_future());
    together.push_back(
        Queued{command, [promise](const Reply& answer) { promise->set_value(answer); }});
  }
  EnqueueTogether(std::move(together));
  Flush();
  // One deadline covers the whole batch: with 500 ms and a first reply after 480, the rest have 20
  // ms left. Replies already in when it passes are still collected.
  const Clock::time_point deadline = Clock::now() + timeout;
  for (std::future<Reply>& answer : answers) {
    if (answer.wait_until(deadline) == std::future_status::ready) {
      replies.push_back(answer.get());
    } else {
      *timed_out = true;
      replies.push_back(Reply::Error(NoReplyWithin(timeout)));
    }
  }
  return replies;
}

// Returns false only with nothing sent, so the caller can safely take the queued path. True means
// the batch was dealt with here and *replies holds one entry per command, errors included.
bool Connection::CallDirect(const std::vector<Command>& commands, std::chrono::milliseconds timeout,
                            std::vector<Reply>* replies, bool* timed_out) {
  if (on_push_) return false;
  {
    // A handler that calls back in runs on the thread that would have to read the replies.
    std::lock_guard<std::mutex> lock(mu_);
    // Tested before io_mu_ is taken, because ReadReplies runs handlers with that mutex held and a
    // nested call would lock it again.
    if (std::this_thread::get_id() == serving_) return false;
  }
  std::lock_guard<std::mutex> io(io_mu_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Replies carry no command id, so a direct call may go only when no other command is
    // outstanding; otherwise it could read someone else's reply.
    if (!running_ || stopping_ || outstanding_ != 0 || ctx_ == nullptr || !broken_.empty()) {
      return false;
    }
    outstanding_ += commands.size();
  }
  const Clock::time_point sent_at = Clock::now();
  const Clock::time_point deadline = sent_at + timeout;
  for (const Command& command : commands) Append(ctx_, command);
  int done = 0;
  bool ok = true;
  while (ok && done == 0) ok = redisBufferWrite(ctx_, &done) == REDIS_OK;
  while (ok && replies->size() < commands.size()) {
    void* raw = nullptr;
    // The reader is asked before the socket because one read can bring several replies: if the
    // first two of three arrive together, both are taken here before waiting for the third.
    ok = redisGetReplyFromReader(ctx_, &raw) == REDIS_OK;
    if (!ok) break;
    if (raw != nullptr) {
      replies->push_back(Reply::FromHiredis(static_cast<redisReply*>(raw)));
      freeReplyObject(raw);
      Complete(nullptr, replies->back());
      continue;
    }
    if (!WaitReadable(deadline)) {
      *timed_out = true;
      // The replies may still come: the thread reads them, for nobody, before any later one.
      while (replies->size() < commands.size()) {
        // Keeps the place of each missing reply, so a late one is not handed to a later command.
        // Complete is not called yet: outstanding_ stays raised, which keeps direct calls out
        // until the thread has read or given up on these. The original send time keeps the
        // thread's io_timeout running from the send.
        awaiting_.push_back(Awaiting{nullptr, sent_at});
        replies->push_back(Reply::Error(NoReplyWithin(timeout)));
      }
      Wake();
      return true;
    }
    ok = redisBufferRead(ctx_) == REDIS_OK;
  }
  if (!ok) {
    // The context is not freed here, since the thread may be polling its descriptor without
    // io_mu_. A non-empty broken_ makes its next Serve drop the connection.
    broken_ = ctx_->errstr;
    Wake();
    while (replies->size() < commands.size()) {
      replies->push_back(Reply::Error("connection to " + Where() + " lost: " + broken_));
      Complete(nullptr, replies->back());
    }
  }
  return true;
}

bool Connection::WaitReadable(Clock::time_point deadline) const {
  for (;;) {
    // Rounded up so that 0.3 ms left becomes a 1 ms poll rather than counting as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd fd = {ctx_->fd, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    // A poll that fails for good counts as no reply: the thread takes the socket over.
    if (ready == 0 || errno != EINTR) return false;
  }
}

// The thread's main loop: while ctx_ is null it waits out the retry schedule and tries to connect,
// otherwise it runs one Serve round after another. Only this thread sets or frees ctx_, which is
// why it may test it here without a lock.
void Connection::Run(std::promise<std::string> first_attempt) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    serving_ = std::this_thread::get_id();
  }
  RetrySchedule schedule(options_.reconnect_interval, options_.max_reconnects);
  bool first = true;
  std::string reason;
  while (!Stopping()) {
    if (ctx_ == nullptr) {
      if (!first) {
        std::chrono::milliseconds wait{0};
        if (!schedule.Next(&wait)) {
          Notify(ConnectState::kStopped);
          // No attempts are left, but the thread stays until a stop so that commands committed
          // from now on still get their error replies.
          SleepFailing(Clock::time_point::max(), reason);
          break;
        }
        if (wait.count() > 0) {
          Notify(ConnectState::kSleeping);
          // A stop ends the wait at once: it is the retry timer's cancellation.
          if (!SleepFailing(Clock::now() + wait, reason)) break;
        }
      }
      Notify(ConnectState::kStart);
      std::string error;
      ConnectState failure = ConnectState::kFailed;
      const bool opened = Open(&error, &failure);
      if (opened) {
        schedule.Connected();
        connected_ = true;
      }
      Notify(opened ? ConnectState::kOk : failure);
      // Start returns once the first attempt has been reported.
      if (first) first_attempt.set_value(opened ? "" : error);
      first = false;
      if (!opened) {
        reason = "not connected to " + Where() + ": " + error;
        FailQueued(reason);
        continue;
      }
    }
    Serve();
  }
  schedule.Stop();
  {
    std::lock_guard<std::mutex> io(io_mu_);
    Close();  // a stop asked for is not a drop
    Drop("client stopped");
  }
  // Commands never flushed are failed too, so no future is left without a reply; Enqueue has
  // refused new ones since stopping_ was set.
  FailQueued("client stopped", true);
  Notify(ConnectState::kStopped);
}

// Connects and authenticates on a local context without io_mu_, so direct callers meanwhile find
// ctx_ null and use the queue instead of blocking. *failure is changed only for a failed lookup;
// the caller presets it for the rest.
bool Connection::Open(std::string* error, ConnectState* failure) {
  redisContext* ctx =
      redisConnectWithTimeout(host_.c_str(), port_, ToTimeval(options_.connect_timeout));
  if (ctx == nullptr) {
    *error = "out of memory";
    return false;
  }
  if (ctx->err != 0) {
    *error = ctx->errstr;
    // hiredis reports a failed name lookup as its "other" error.
    if (ctx->err == REDIS_ERR_OTHER) *failure = ConnectState::kLookupFailed;
    redisFree(ctx);
    return false;
  }
  redisEnableKeepAlive(ctx);
  // Bounds the blocking writes and the AUTH exchange below.
  redisSetTimeout(ctx, ToTimeval(options_.io_timeout));
  if (!options_.password.empty()) {
    const char* argv[] = {"AUTH", options_.password.data()};
    const size_t lengths[] = {4, options_.password.size()};
    auto* raw = static_cast<redisReply*>(redisCommandArgv(ctx, 2, argv, lengths));
    if (raw == nullptr) {
      *error = ctx->errstr;
      redisFree(ctx);
      return false;
    }
    const Reply reply = Reply::FromHiredis(raw);
    freeReplyObject(raw);
    // A refused AUTH does not fail the connection: the reply goes to on_auth and the connection is
    // put to use either way.
    if (options_.on_auth) options_.on_auth(reply);
  }
  std::lock_guard<std::mutex> io(io_mu_);
  ctx_ = ctx;
  if (on_connect_) {
    // Placed in the output buffer before ctx_ becomes usable by others, so these commands go out
    // ahead of any others on each new connection.
    for (const Command& command : on_connect_()) Append(ctx_, command);
  }
  return true;
}

void Connection::Close() {
  if (ctx_ != nullptr) redisFree(ctx_);
  ctx_ = nullptr;
  broken_.clear();
  connected_ = false;
}

// One round on a live connection: send what is queued, wait for the server or a wake-up,
// read what arrived.
void Connection::Serve() {
  short events = POLLIN;
  int timeout_ms = -1;
  {
    std::lock_guard<std::mutex> io(io_mu_);
    // Drop takes a reference and Close clears broken_, so a copy is passed to keep the reason for
    // the error text.
    if (!broken_.empty()) return Drop(std::string(broken_));
    if (!SendCommitted()) return;
    if (!awaiting_.empty()) {
      // The oldest command sets the limit: with an io_timeout of 1000 ms and a send 400 ms ago,
      // poll waits 600. An overdue one gives 0 rather than a negative value, which poll would take
      // as no limit.
      const auto left = awaiting_.front().sent_at + options_.io_timeout - Clock::now();
      timeout_ms = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
    } else if (!on_push_) {
      // Idle: direct calls may use the socket meanwhile, so only its closing matters here.
      events = POLLRDHUP;
    }
  }
  // Polled without io_mu_, so direct calls can use the socket while the thread waits.
  pollfd fds[2] = {{ctx_->fd, events, 0}, {wake_[0], POLLIN, 0}};
  const int ready = poll(fds, 2, timeout_ms);
  // Saved before taking the mutex, which may change errno.
  const int poll_error = errno;
  std::lock_guard<std::mutex> io(io_mu_);
  if (ready < 0) {
    if (poll_error != EINTR) Drop(std::strerror(poll_error));
    return;
  }
  if (ready == 0) {
    return Drop("no reply within " + std::to_string(options_.io_timeout.count()) + " ms");
  }
  if (fds[1].revents != 0) DrainWake();
  if (fds[0].revents != 0) ReadReplies();
}

bool Connection::SendCommitted() {
  std::deque<Queued> batch;
  {
    std::lock_guard<std::mutex> lock(mu_);
    batch.swap(committed_);
  }
  const Clock::time_point now = Clock::now();
  for (Queued& queued : batch) {
    Append(ctx_, queued.command);
    // Recorded in the order written, the order in which Deliver hands out the replies. Push
    // connections record nothing, so they have no reply time-out either.
    if (!on_push_) awaiting_.push_back(Awaiting{std::move(queued.on_reply), now});
  }
  int done = 0;
  while (done == 0) {
    if (redisBufferWrite(ctx_, &done) != REDIS_OK) {
      Drop(ctx_->errstr);
      return false;
    }
  }
  return true;
}

void Connection::ReadReplies() {
  // A direct call may have read what woke the poll; a read now would block.
  pollfd now = {ctx_->fd, POLLIN, 0};
  if (poll(&now, 1, 0) <= 0) return;
  if (redisBufferRead(ctx_) != REDIS_OK) return Drop(ctx_->errstr);
  for (;;) {
    void* raw = nullptr;
    if (redisGetReplyFromReader(ctx_, &raw) != REDIS_OK) return Drop(ctx_->errstr);
    // A null reply means the reader holds at most part of one; the rest comes with a later round.
    if (raw == nullptr) break;
    const Reply reply = Reply::FromHiredis(static_cast<redisReply*>(raw));
    freeReplyObject(raw);
    Deliver(reply);
  }
}

void Connection::Deliver(const Reply& reply) {
  if (on_push_) return on_push_(reply);
  if (awaiting_.empty()) {
    LOG(ERROR) << "redis reply FAILED. no command awaits it, from:=" << Where()
               << ", reply:=" << reply.ToString();
    return;
  }
  Awaiting next = std::move(awaiting_.front());
  awaiting_.pop_front();
  Complete(next.on_reply, reply);
}

// Called with io_mu_ held. Fails the commands sent and those committed, but leaves unflushed ones
// in queue_ for a later connection. With ctx_ now null, Run goes on to reconnect.
void Connection::Drop(const std::string& reason) {
  if (ctx_ != nullptr) {
    Close();
    Notify(ConnectState::kDropped);
  }
  const std::string text = "connection to " + Where() + " lost: " + reason;
  while (!awaiting_.empty()) {
    Awaiting next = std::move(awaiting_.front());
    awaiting_.pop_front();
    Complete(next.on_reply, Reply::Error(text));
  }
  FailQueued(text);
}

// Waits until the deadline, true, or a stop, false. Flush wakes it through the pipe, so commands
// committed meanwhile fail at once instead of after the wait.
bool Connection::SleepFailing(Clock::time_point deadline, const std::string& reason) {
  for (;;) {
    FailQueued(reason);
    if (Stopping()) return false;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return true;
    int timeout_ms = -1;
    if (deadline != Clock::time_point::max()) {
      // The cast drops fractions, so 1 is added: 0.4 ms left polls for 1 ms instead of spinning on
      // 0.
      timeout_ms = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
    }
    pollfd wake = {wake_[0], POLLIN, 0};
    if (poll(&wake, 1, timeout_ms) > 0) DrainWake();
  }
}

void Connection::FailQueued(const std::string& reason, bool uncommitted) {
  std::deque<Queued> failed;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Swapped out so the handlers run without mu_, which Complete locks and which a handler
    // queueing another command would need.
    failed.swap(committed_);
    if (uncommitted) {
      std::move(queue_.begin(), queue_.end(), std::back_inserter(failed));
      queue_.clear();
    }
  }
  for (const Queued& queued : failed) {
    if (!on_push_) Complete(queued.on_reply, Reply::Error(reason));
  }
}

void Connection::Complete(const ReplyHandler& on_reply, const Reply& reply) {
  // The handler runs before the count drops, so when WaitIdle sees zero every handler has
  // finished.
  if (on_reply) on_reply(reply);
  {
    std::lock_guard<std::mutex> lock(mu_);
    --outstanding_;
  }
  idle_.notify_all();
}

void Connection::Notify(ConnectState state) {
  // Runs on the connection's thread, and for kDropped with io_mu_ held.
  if (options_.on_state) options_.on_state(host_, port_, state);
}

bool Connection::Stopping() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stopping_;
}

void Connection::DrainWake() {
  char buffer[64];
  // Many wake-ups collapse into one round. None is lost, because Flush fills committed_ before it
  // writes to the pipe and the thread looks there again after draining.
  while (read(wake_[0], buffer, sizeof(buffer)) > 0) {
  }
}

std::string Connection::Where() const { return host_ + ":" + std::to_string(port_); }

}  // namespace redis
