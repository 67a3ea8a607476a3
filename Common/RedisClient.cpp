#include "Common/RedisClient.h"

#include <memory>

#include "vantor2/blocking_calls.h"

namespace redis {

bool Client::Connect(const std::string& host, int port, const ConnectOptions& options,
                     std::string* error) {
  return connection_.Start(host, port, options, error);
}

std::future<Reply> Client::Send(Command command) {
  auto promise = std::make_shared<std::promise<Reply>>();
  std::future<Reply> future = promise->get_future();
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

bool Client::SyncCommit(std::chrono::milliseconds timeout) {
  vantor2::BlockingCalls::Scope wait(vantor2::BlockingCalls::kRedis);
  connection_.Flush();
  return connection_.WaitIdle(timeout);
}

Reply Client::Call(Command command, std::chrono::milliseconds timeout) {
  vantor2::BlockingCalls::Scope wait(vantor2::BlockingCalls::kRedis);
  return connection_.Call(std::move(command), timeout);
}

std::vector<Reply> Client::CallAll(const std::vector<Command>& commands,
                                   std::chrono::milliseconds timeout) {
  vantor2::BlockingCalls::Scope wait(vantor2::BlockingCalls::kRedis);
  return connection_.CallAll(commands, timeout);
}

}  // namespace redis
