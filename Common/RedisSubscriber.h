#pragma once
// A Redis subscriber: hears the messages published on its channels, on a thread of its
// own. A message handler should only hand the work over (for example post it to the
// event loop), since it runs outside the event-loop thread.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Common/RedisConnection.h"

namespace redis {

class Subscriber {
 public:
  using MessageHandler =
      std::function<void(const std::string& channel, const std::string& message)>;

  Subscriber();
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;

  // As Client::Connect. With reconnection allowed, the subscriptions are renewed on every
  // new connection.
  bool Connect(const std::string& host, int port, const ConnectOptions& options,
               std::string* error);
  void Disconnect() { connection_.Stop(); }
  bool IsConnected() const { return connection_.IsConnected(); }

  // Subscribes to `channel` with the next Commit; `on_message` runs on the subscriber's
  // thread for every message published there. A second call for a channel replaces its
  // handler.
  void Subscribe(const std::string& channel, MessageHandler on_message);
  // Sends the queued subscriptions.
  void Commit() { connection_.Flush(); }

 private:
  void OnPush(const Reply& reply);
  std::vector<Command> Renewals();

  std::mutex mu_;
  std::map<std::string, MessageHandler> channels_;
  Connection connection_;  // last: its thread stops before the handlers go
};

}  // namespace redis
