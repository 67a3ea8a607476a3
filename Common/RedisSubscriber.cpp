/*
 * Maps each channel to one handler and turns pushed replies into handler calls. Subscribe stores
 * the handler before it queues SUBSCRIBE, so no message can come ahead of its handler, and Commit
 * sends the queue. The connection calls back OnPush for what arrives and Renewals for the commands
 * to repeat on a new link; mu_ guards the map between the threads.
 */
#include "Common/RedisSubscriber.h"

#include <glog/logging.h>

namespace redis {

Subscriber::Subscriber()
    : connection_([this](const Reply& reply) { OnPush(reply); }, [this] { return Renewals(); }) {}

bool Subscriber::Connect(const std::string& host, int port, const ConnectOptions& options,
                         std::string* error) {
  return connection_.Start(host, port, options, error);
}

void Subscriber::Subscribe(const std::string& channel, MessageHandler on_message) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    channels_[channel] = std::move(on_message);
  }
  connection_.Enqueue({"SUBSCRIBE", channel}, nullptr);
}

void Subscriber::OnPush(const Reply& reply) {
  if (reply.IsError()) {
    LOG(ERROR) << "subscriber FAILED. reply:=" << reply.AsString();
    return;
  }
  const std::vector<Reply>& parts = reply.AsArray();
  // Confirmations of SUBSCRIBE come as arrays too; only "message" carries a payload.
  if (parts.size() != 3 || parts[0].AsString() != "message") return;
  MessageHandler handler;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = channels_.find(parts[1].AsString());
    if (it == channels_.end()) return;
    // Copied so that it runs with mu_ released: a handler may then call Subscribe, which locks mu_
    // too.
    handler = it->second;
  }
  handler(parts[1].AsString(), parts[2].AsString());
}

std::vector<Command> Subscriber::Renewals() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Command> commands;
  for (const auto& channel : channels_) commands.push_back({"SUBSCRIBE", channel.first});
  return commands;
}

}  // namespace redis
