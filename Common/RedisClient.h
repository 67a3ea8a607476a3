#pragma once
// A Redis command client: commands are queued, sent together by a commit, and answered
// through futures or handlers. The connection lives on a thread of its own that
// reconnects in the background; while it is down every command fails at once.
//
//   redis::Client client;
//   client.Connect("127.0.0.1", 6379, options, &error);
//   std::future<redis::Reply> reply = client.Send({"HGET", key, field});
//   client.Commit();
//   if (reply.wait_for(timeout) == std::future_status::ready) ... reply.get() ...
//
// Or, for one command and its reply within the configured bound: client.Call({...}).
//
// Watched by a vantor2::StoreWatch (SetWatch), the calls that wait go only while Redis is up:
// one whose reply does not come in time tells the watch Redis is away, and from then on they
// answer at once with an error reply, sending nothing, until the watch sees Redis answer.

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/RedisConnection.h"
#include "Common/RedisReply.h"

namespace vantor2 {
class StoreWatch;
}

namespace redis {

class Client {
 public:
  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Connects to host:port; true when the first attempt succeeded, else false with the
  // reason in *error. Either way the client keeps (re)connecting in the background as
  // `options` say, until Disconnect or destruction.
  bool Connect(const std::string& host, int port, const ConnectOptions& options,
               std::string* error);
  // Closes the connection; outstanding commands get error replies.
  void Disconnect() { connection_.Stop(); }
  bool IsConnected() const { return connection_.IsConnected(); }

  // Queues a command (its name first, arguments binary-safe); nothing leaves before a
  // commit. The future always receives a reply: the server's, or an error reply saying why
  // there is none (not connected, connection lost, client stopped).
  std::future<Reply> Send(Command command);
  // The same with a handler, which runs on the client's thread.
  void Send(Command command, ReplyHandler on_reply);

  // Sends everything queued, without waiting.
  Client& Commit();
  // Sends everything queued and waits until every command has been answered and its
  // handler has run; false when `timeout` passed first (at once, without waiting, while the
  // watch says Redis is away).
  bool SyncCommit(std::chrono::milliseconds timeout);

  // Sends one command and waits for its reply at most `timeout`; an error reply when none
  // came in time (the late reply is then dropped), or at once while the watch says Redis is
  // away (nothing is sent then). With nothing else outstanding the
  // command goes straight over the socket from the calling thread.
  Reply Call(Command command, std::chrono::milliseconds timeout);
  // The same, waiting at most the connection's reply time-out.
  Reply Call(Command command) { return Call(std::move(command), reply_timeout()); }
  // Sends `commands` together, in one round trip, none of another caller's between them (a
  // transaction holds only its own commands), and waits at most `timeout` for all their
  // replies: one each, in the commands' order, an error reply for any that did not come in
  // time (its late reply is then dropped). Straight over the socket from the calling thread
  // when nothing else is outstanding.
  std::vector<Reply> CallAll(const std::vector<Command>& commands,
                             std::chrono::milliseconds timeout);

  std::chrono::milliseconds reply_timeout() const { return connection_.reply_timeout(); }

  // From now on Call, CallAll and SyncCommit go only while `watch` (null: none) says Redis is
  // up, and report a reply that did not come in time to it. From any thread: a call under way
  // goes on with the watch it began with, which lives until that call ends.
  void SetWatch(std::shared_ptr<vantor2::StoreWatch> watch);

 private:
  // The watch in force now.
  std::shared_ptr<vantor2::StoreWatch> Watch() const;

  Connection connection_;
  mutable std::mutex watch_mu_;
  std::shared_ptr<vantor2::StoreWatch> watch_;  // guarded by watch_mu_
};

}  // namespace redis
