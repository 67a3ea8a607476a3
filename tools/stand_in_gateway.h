#pragma once
// A stand-in for a gateway of the platform, and for the logger service behind it, for tests
// and local runs. It listens on 127.0.0.1 and, on a thread of its own:
//   - answers every registration (command 2001) with command 2008 carrying a chosen error;
//   - records every packet a game server sends, so a test can wait for the replies, notices
//     and broadcasts addressed to one player;
//   - plays the logger: every SQL record (command 3001 to end-point type 4) is run by the SQL
//     runner, and a failing statement is logged at ERROR and kept in SqlErrors();
//   - plays clients: sends a request with a client's routing head to the connected servers;
//   - drops its links or stops listening, to make servers reconnect.
// Every method may be called from any thread but the stand-in's own; results are copies.

#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/delivery.h"

namespace google {
namespace protobuf {
class MessageLite;
}  // namespace protobuf
}  // namespace google

namespace standin {

// Runs one SQL statement: "" on success, else the error text.
using SqlRunner = std::function<std::string(const std::string& sql)>;
// Plays the clients of a load run: one packet a server addressed to clients, and the time it
// arrived. Runs on the stand-in's thread.
using ClientHandler =
    std::function<void(const Delivery& delivery, std::chrono::steady_clock::time_point arrival)>;

class StandInGateway {
 public:
  static constexpr char kHost[] = "127.0.0.1";

  StandInGateway();
  // Stops the thread; every connection closes.
  ~StandInGateway();
  StandInGateway(const StandInGateway&) = delete;
  StandInGateway& operator=(const StandInGateway&) = delete;

  // Listens on kHost:`port` (0: a free port, see port()) and starts the thread. False with the
  // reason in *error when the port cannot be taken.
  bool Start(int port, std::string* error);
  int port() const { return port_; }
  // The member of "using_server_list" that lists this stand-in.
  std::string Entry() const;

  // The error value of the 2008 answers from now on (0, the default, accepts).
  void set_registration_error(int error);
  // Runs the logger's statements; without one, statements are only recorded. Set before Start.
  void set_sql_runner(SqlRunner runner) { sql_runner_ = std::move(runner); }

  // Every packet received, in arrival order, registrations included.
  std::vector<Delivery> Received() const;
  // The registrations received, in arrival order.
  std::vector<Delivery> Registrations() const;
  // The packets addressed to the client `player` (Delivery::IsForPlayer), in arrival order.
  std::vector<Delivery> ForPlayer(int32_t player) const;
  // The logger's statements, in arrival order, and the errors of those that failed
  // ("<error> | <statement>").
  std::vector<std::string> Statements() const;
  std::vector<std::string> SqlErrors() const;
  // Game-server connections open now.
  int Connections() const;

  // Sends command `cmd` with `message` (may be null) as the client `player` would, with the
  // head src {1, player}, dst {2, [the server's id]}, to every registered connection. The
  // number of connections it was sent to; -1 when it does not fit one packet.
  int SendClientRequest(int32_t player, int cmd, const google::protobuf::MessageLite* message);
  // The same from any end point: source type `src_type` (a common::end_point value) and id
  // `src_id`, as another server or the gateway itself would send.
  int SendAs(int32_t src_type, int32_t src_id, int cmd,
             const google::protobuf::MessageLite* message);

  // Sends `copies` copies of one request, as SendAs would, queued in one go (load runs). The
  // number of packets sent; -1 when it does not fit one packet.
  int SendCopies(int32_t src_type, int32_t src_id, int cmd,
                 const google::protobuf::MessageLite* message, int copies);

  // The lean path of load runs: from now on packets of command `cmd` are only counted, with
  // their arrival times, and never recorded; the count and times start afresh. -1 counts none.
  void CountArrivals(int cmd);
  // Counted packets since CountArrivals.
  size_t ArrivalCount() const;
  // Waits until `count` packets were counted (then true) or `limit` passed (then false); wakes
  // on the arrival itself, so load runs measure no polling.
  bool WaitForArrivals(size_t count, std::chrono::milliseconds limit) const;
  // Arrival time of each counted packet, in arrival order.
  std::vector<std::chrono::steady_clock::time_point> Arrivals() const;

  // The lean path of load runs with scripted clients (call after Start): from now on every
  // packet addressed to clients (destination type 1) goes to `handler` and is not recorded;
  // the logger's records run on a thread of their own, in arrival order, as the platform's
  // logger service does (so the gateway never waits for the database); the records that
  // queued up while the logger was busy run together in one transaction, so that the logger
  // does not flush the database's log once per record (the game server's own transactions
  // share that log in load runs, as they would not share a logger's database); only the failing
  // ones are kept (SqlErrors); registrations are still recorded. A null handler records
  // everything again. The handler may call Post, never a method that waits for the
  // stand-in's thread.
  void set_client_handler(ClientHandler handler);
  // Waits until every record received so far has run (then true) or `limit` passed.
  bool WaitForRecords(std::chrono::milliseconds limit) const;
  // Sends as SendAs does, without waiting: the packet is queued on the stand-in's thread and
  // leaves after the work running there. Any thread, the client handler included. False when
  // it does not fit one packet.
  bool Post(int32_t src_type, int32_t src_id, int cmd,
            const google::protobuf::MessageLite* message);

  // Closes every connection; servers see their link drop and reconnect.
  void DropLinks();
  // Stops listening and closes every connection: the gateway is down.
  void StopListening();
  // Listens again on the same port. False with the reason in *error.
  bool Restore(std::string* error);

  // Waits until `done` answers true (then true) or `limit` passed (then false), re-asking
  // whenever a packet arrives and at least every 50 ms.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  class Session;
  using Tcp = boost::asio::ip::tcp;

  bool Listen(std::string* error);
  void Accept();
  // On the stand-in's thread: one whole packet from `session`.
  void OnPacket(const std::shared_ptr<Session>& session, const std::string& wire);
  void OnClosed(const std::shared_ptr<Session>& session);
  void RunLogRecord(const Delivery& delivery, bool keep_statement);
  // Runs the record on the logger's thread (the lean path).
  void QueueLogRecord(const Delivery& delivery);
  // On the logger's thread: runs every record queued so far, in one transaction.
  void RunQueuedRecords();
  // Logs and keeps a statement's failure (none when `failure` is empty).
  void KeepSqlFailure(const std::string& failure, const std::string& sql);
  // Queues `wire_of(server id)` on every registered connection; the stand-in's thread only.
  // False when a packet does not fit.
  bool QueueToServers(const std::function<std::string(int32_t server_id)>& wire_of, int copies,
                      int* sent);
  // Runs `work` on the stand-in's thread and waits for it.
  void OnLoop(const std::function<void()>& work);
  void CloseSessions();

  boost::asio::io_service ios_;
  std::unique_ptr<boost::asio::io_service::work> work_;
  Tcp::acceptor acceptor_;
  std::vector<std::shared_ptr<Session>> sessions_;  // the stand-in's thread only
  int port_ = 0;
  SqlRunner sql_runner_;
  ClientHandler client_handler_;  // the stand-in's thread only

  mutable std::mutex mu_;
  mutable std::condition_variable arrived_;
  int registration_error_ = 0;
  std::vector<Delivery> received_;
  std::vector<std::string> statements_;
  std::vector<std::string> sql_errors_;
  int connections_ = 0;
  int counted_cmd_ = -1;
  size_t records_queued_ = 0;  // on the logger's thread and not yet run
  std::vector<Delivery> logger_queue_;  // records waiting for the logger's next transaction
  std::vector<std::chrono::steady_clock::time_point> arrivals_;

  // The logger's own thread of the lean path.
  boost::asio::io_service logger_ios_;
  std::unique_ptr<boost::asio::io_service::work> logger_work_;
  std::thread logger_thread_;

  std::thread thread_;  // last: started once everything above is ready
};

}  // namespace standin
