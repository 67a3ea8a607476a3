/*
 * Puts futures, waiting calls and a watch on top of the connection, which does the queueing and
 * the socket work. Send only queues, and Commit or a waiting call releases what is queued. The
 * waiting calls take one copy of the watch at their start, ask it whether to go ahead, and report
 * to it when their time runs out.
 */
#include "Common/RedisClient.h"

#include <memory>
#include <utility>

#include "vantor2/blocking_calls.h"
#include "vantor2/store_watch.h"

namespace redis {

bool Client::Connect(const std::string& host, int port, const ConnectOptions& options,
                     std::string* error) {
  return connection_.Start(host, port, options, error);
}

std::future<Reply> Client::Send(Command command) {
  auto promise = std::make_shared<std::promise<Reply>>();
  std::future<Reply> future = promise->get_future();
  // The handler shares ownership of the promise, so a reply that comes after the caller dropped
  // the future still has somewhere to go.
  connection_.Enqueue(std::move(command),
                      [promise](const Reply& reply) { promise->set_value(reply); });
  return future;
}

void Client::Send(Command command, ReplyHandler on_reply) {
  connection_.Enqueue(std::move(command), std::move(on_reply));
}

Client& Client::Commit() {
  connection_.Flush();
  return *this;
}

void Client::SetWatch(std::shared_ptr<vantor2::StoreWatch> watch) {
  std::lock_guard<std::mutex> lock(watch_mu_);
  watch_ = std::move(watch);
}

std::shared_ptr<vantor2::StoreWatch> Client::Watch() const {
  std::lock_guard<std::mutex> lock(watch_mu_);
  return watch_;
}

bool Client::SyncCommit(std::chrono::milliseconds timeout) {
  const std::shared_ptr<vantor2::StoreWatch> watch = Watch();
  if (watch != nullptr && !watch->Up()) {
    // Queued commands are still released while the watch says Redis is away; only the wait is
    // skipped, unlike CallAll, which sends nothing.
    connection_.Flush();
    return false;
  }
  vantor2::BlockingCalls::Scope wait(vantor2::BlockingCalls::kRedis);
  connection_.Flush();
  if (connection_.WaitIdle(timeout)) return true;
  wait.TimedOut();
  if (watch != nullptr) {
    watch->Lost("commands not answered within " + std::to_string(timeout.count()) + " ms");
  }
  return false;
}

Reply Client::Call(Command command, std::chrono::milliseconds timeout) {
  return CallAll({std::move(command)}, timeout).front();
}

std::vector<Reply> Client::CallAll(const std::vector<Command>& commands,
                                   std::chrono::milliseconds timeout) {
  const std::shared_ptr<vantor2::StoreWatch> watch = Watch();
  if (watch != nullptr && !watch->Up()) {
    // One error per command keeps replies matched by index, and gives Call the element its front()
    // needs.
    return std::vector<Reply>(commands.size(),
                              Reply::Error(std::string("not sent: Redis is away (") +
                                           vantor2::ToString(watch->state()) + ")"));
  }
  vantor2::BlockingCalls::Scope wait(vantor2::BlockingCalls::kRedis);
  bool timed_out = false;
  std::vector<Reply> replies = connection_.CallAll(commands, timeout, &timed_out);
  // Only a missed deadline reaches the watch from here; a lost connection gives error replies but
  // leaves timed_out false.
  if (timed_out) {
    wait.TimedOut();
    if (watch != nullptr) watch->Lost("no reply within " + std::to_string(timeout.count()) + " ms");
  }
  return replies;
}

}  // namespace redis
