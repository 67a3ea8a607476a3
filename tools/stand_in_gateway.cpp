/*
 * Serves game-server connections on one event-loop thread, which owns the acceptor, the sessions
 * and the client handler. A Session frames the bytes it reads into packets, and OnPacket then
 * counts, records, answers or runs each one. Callers on other threads copy the results under mu_
 * and sleep on arrived_. Whatever touches the sessions is posted to the loop, and the caller
 * either waits for it (OnLoop) or does not (Post). While a client handler is set, log records go
 * to a second thread that runs them in batches.
 */
#include "tools/stand_in_gateway.h"

#include <glog/logging.h>

#include <boost/asio/write.hpp>
#include <deque>
#include <future>

#include "Common/GatewayList.h"
#include "Common/envelope.h"
#include "Common/game_client.pb.h"
#include "vantor2/parser.h"

namespace standin {
namespace {

common::head ToGameServer(int32_t src_type, int32_t src_id, int32_t server_id) {
  common::head head;
  head.mutable_src()->set_type(src_type);
  head.mutable_src()->set_id(src_id);
  head.mutable_dst()->set_type(common::emEpType_GameServer);
  head.mutable_dst()->add_id(server_id);
  return head;
}

// The packet bytes of an envelope, or "" when it does not fit.
std::string Wire(int cmd, const common::head& head, const google::protobuf::MessageLite* message) {
  vantor2::Stream packet;
  // The command is narrowed to 16 bits here, so cmd has to lie within the range of int16_t.
  if (!envelope::Pack(static_cast<int16_t>(cmd), head, message, &packet)) return "";
  const vantor2::NativeStream& native = packet.GetNativeStream();
  return std::string(native.buffer_, native.GetSize());
}

}  // namespace

// One accepted game-server connection: reads and frames packets, writes queued ones in order.
class StandInGateway::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(StandInGateway* owner, Tcp::socket socket)
      : owner_(owner),
        socket_(std::move(socket)),
        parser_(vantor2::ProtocolParserInterface::CreateObject(vantor2::BIN_FORMAT_PARSER)) {}

  void Read() {
    // The captured pointer keeps the session and buffer_ alive while the read is pending, even
    // after CloseSessions has dropped the session from the list.
    auto self = shared_from_this();
    socket_.async_read_some(
        boost::asio::buffer(buffer_),
        [self](const boost::system::error_code& error, size_t size) { self->OnRead(error, size); });
  }

  void Send(std::string wire) {
    if (!socket_.is_open()) return;
    queue_.push_back(std::move(wire));
    // Only a packet that finds the queue empty starts a write. Of three sent in a row, the first
    // makes the size 1 and calls Write; the other two wait for the handler in Write to reach them.
    if (queue_.size() == 1) Write();
  }

  void Close() {
    boost::system::error_code ignored;
    // Closing cancels the pending read, which then completes with an error, and OnRead passes that
    // to OnClosed. This is how a failed write also gets the session off the list.
    socket_.close(ignored);
  }

  int32_t server_id = 0;  // the id the server registered with
  bool registered = false;

 private:
  void OnRead(const boost::system::error_code& error, size_t size) {
    if (error) {
      owner_->OnClosed(shared_from_this());
      return;
    }
    vantor2::ProtocolParserInterface::Streams packets;
    parser_->ReadStream(buffer_, size, packets);
    for (const vantor2::NativeStreamPtr& packet : packets) {
      owner_->OnPacket(shared_from_this(), std::string(packet->buffer_, packet->GetSize()));
    }
    // The next read starts only after every packet of this one was handled, so buffer_ is never
    // overwritten while in use.
    Read();
  }

  void Write() {
    auto self = shared_from_this();
    boost::asio::async_write(socket_, boost::asio::buffer(queue_.front()),
                             [self](const boost::system::error_code& error, size_t) {
                               // The write reads straight from the front string, so it may be
                               // popped only once the write is over. Appending to a deque
                               // meanwhile leaves that string where it is.
                               self->queue_.pop_front();
                               if (error) {
                                 self->Close();
                               } else if (!self->queue_.empty()) {
                                 self->Write();
                               }
                             });
  }

  StandInGateway* owner_;
  Tcp::socket socket_;
  std::unique_ptr<vantor2::ProtocolParserInterface> parser_;
  char buffer_[vantor2::PACKET_BUFFER_SIZE];
  std::deque<std::string> queue_;  // the front is being written
};

StandInGateway::StandInGateway()
    : work_(std::make_unique<boost::asio::io_service::work>(ios_)), acceptor_(ios_) {}

StandInGateway::~StandInGateway() {
  if (thread_.joinable()) {
    // Sockets are closed on the loop's own thread, and the loop is stopped and joined before any
    // member it uses is destroyed.
    OnLoop([this] {
      boost::system::error_code ignored;
      acceptor_.close(ignored);
      CloseSessions();
    });
    work_.reset();
    ios_.stop();
    thread_.join();
  }
  // Comes after the gateway's thread is joined, so no further record can be queued while this
  // thread finishes its last runs.
  if (logger_thread_.joinable()) {
    logger_work_.reset();  // the records queued still run
    logger_thread_.join();
  }
}

bool StandInGateway::Start(int port, std::string* error) {
  port_ = port;
  if (!Listen(error)) return false;
  // With port 0 the system picks a free port. Reading it back lets Entry name it and Restore take
  // the same one again.
  port_ = acceptor_.local_endpoint().port();
  Accept();
  thread_ = std::thread([this] { ios_.run(); });
  return true;
}

bool StandInGateway::Listen(std::string* error) {
  boost::system::error_code ec;
  const Tcp::endpoint endpoint(boost::asio::ip::make_address(kHost),
                               static_cast<unsigned short>(port_));
  acceptor_.open(endpoint.protocol(), ec);
  // Lets Restore bind the port again while closed connections on it still linger in the TIME_WAIT
  // state.
  if (!ec) acceptor_.set_option(Tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) {
    boost::system::error_code ignored;
    // A half-opened acceptor must not stay open, because Restore takes an open one to mean that it
    // is already listening.
    acceptor_.close(ignored);
    *error = "listen on " + std::string(kHost) + ":" + std::to_string(port_) + ": " + ec.message();
    return false;
  }
  return true;
}

void StandInGateway::Accept() {
  acceptor_.async_accept([this](const boost::system::error_code& error, Tcp::socket socket) {
    if (error) return;  // closed: StopListening or the destructor
    boost::system::error_code ignored;
    socket.set_option(Tcp::no_delay(true), ignored);  // small packets leave at once
    auto session = std::make_shared<Session>(this, std::move(socket));
    sessions_.push_back(session);
    {
      std::lock_guard<std::mutex> lock(mu_);
      // A copy of the size for Connections(), which runs on other threads and may not touch
      // sessions_.
      connections_ = static_cast<int>(sessions_.size());
    }
    session->Read();
    // Each accept arms the next. An error ends the chain, so Restore has to call Accept anew.
    Accept();
  });
}

std::string StandInGateway::Entry() const { return GatewayEntry(kHost, port_); }

void StandInGateway::set_registration_error(int error) {
  std::lock_guard<std::mutex> lock(mu_);
  registration_error_ = error;
}

void StandInGateway::OnPacket(const std::shared_ptr<Session>& session, const std::string& wire) {
  // Taken before the packet is decoded, so that decoding does not add to the measured times.
  const auto arrival = std::chrono::steady_clock::now();
  Delivery delivery;
  ReadDelivery(wire, &delivery);
  const bool lean = static_cast<bool>(client_handler_);
  // These packets skip the counting and the wake-up below, so with a handler set neither
  // CountArrivals nor WaitFor notices them.
  if (lean && delivery.head_ok && delivery.head.dst().type() == common::emEpType_Client) {
    client_handler_(delivery, arrival);
    return;
  }
  int registration_error = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A counted packet goes no further: it is neither recorded nor answered nor run as a log
    // record.
    if (delivery.cmd == counted_cmd_) {
      arrivals_.push_back(arrival);
      arrived_.notify_all();
      return;
    }
    if (!lean || delivery.cmd == proto::ReqServerRegist) received_.push_back(delivery);
    registration_error = registration_error_;
  }
  if (delivery.cmd == proto::ReqServerRegist) {
    // From here on QueueToServers includes this connection, whichever error the answer carries.
    session->registered = true;
    session->server_id = delivery.head.src().id();
    proto::CProtoRspServerRegist answer;
    answer.set_err(static_cast<proto::error_code>(registration_error));
    session->Send(Wire(proto::RspServerRegist,
                       ToGameServer(common::emEpType_GateWay, 0, session->server_id), &answer));
  } else if (delivery.cmd == proto::ReqWriteLog &&
             delivery.head.dst().type() == common::emEpType_Logger) {
    if (lean) {
      QueueLogRecord(delivery);
    } else {
      // Runs on the loop's thread, so no later packet is handled until the statement is done.
      RunLogRecord(delivery, true);
    }
  }
  arrived_.notify_all();
}

void StandInGateway::RunLogRecord(const Delivery& delivery, bool keep_statement) {
  proto::CProtoReqWriteLog record;
  std::string failure;
  if (!delivery.As(&record)) {
    failure = "record does not parse";
  } else if (sql_runner_) {
    // Called without mu_ held, so a slow statement does not block threads that read the results.
    failure = sql_runner_(record.sql());
  }
  if (keep_statement) {
    std::lock_guard<std::mutex> lock(mu_);
    statements_.push_back(record.sql());
  }
  KeepSqlFailure(failure, record.sql());
}

void StandInGateway::KeepSqlFailure(const std::string& failure, const std::string& sql) {
  if (failure.empty()) return;
  // Loud on purpose: every record the server writes must be valid SQL against the schema.
  LOG(ERROR) << "(ERROR) StandInLogger|SQL FAILED: " << failure << " | " << sql;
  std::lock_guard<std::mutex> lock(mu_);
  sql_errors_.push_back(failure + " | " + sql);
}

void StandInGateway::QueueLogRecord(const Delivery& delivery) {
  // Started by the first record. Only the loop's thread gets here, so the check needs no lock.
  if (!logger_thread_.joinable()) {
    logger_work_ = std::make_unique<boost::asio::io_service::work>(logger_ios_);
    logger_thread_ = std::thread([this] { logger_ios_.run(); });
  }
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++records_queued_;
    // If A, B and C arrive before the run starts, only A finds the queue empty and posts; that one
    // run takes all three.
    first = logger_queue_.empty();
    logger_queue_.push_back(delivery);
  }
  // One run takes every record queued before it starts; later ones start the next.
  if (first) logger_ios_.post([this] { RunQueuedRecords(); });
}

void StandInGateway::RunQueuedRecords() {
  std::vector<Delivery> records;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The swap leaves the queue empty, so the next record to arrive sees itself as first and posts
    // a new run.
    records.swap(logger_queue_);
  }
  // The logger's own statements; without a runner there is nothing to commit.
  if (sql_runner_) KeepSqlFailure(sql_runner_("START TRANSACTION"), "START TRANSACTION");
  // A failing record does not end the batch: its error is kept, the rest still run and COMMIT
  // follows.
  for (const Delivery& record : records) RunLogRecord(record, false);
  if (sql_runner_) KeepSqlFailure(sql_runner_("COMMIT"), "COMMIT");
  std::lock_guard<std::mutex> lock(mu_);
  // Lowered only after COMMIT, so WaitForRecords also covers the batch being run, not just the
  // queue.
  records_queued_ -= records.size();
  arrived_.notify_all();
}

bool StandInGateway::WaitForRecords(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mu_);
  // Records that arrive during the wait count too. Without a client handler none are queued, and
  // this returns true at once.
  return arrived_.wait_for(lock, limit, [&] { return records_queued_ == 0; });
}

void StandInGateway::OnClosed(const std::shared_ptr<Session>& session) {
  session->Close();
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
    // No match is found when CloseSessions has already emptied the list before the cancelled read
    // reported its error.
    if (*it == session) {
      sessions_.erase(it);
      break;
    }
  }
  std::lock_guard<std::mutex> lock(mu_);
  connections_ = static_cast<int>(sessions_.size());
}

std::vector<Delivery> StandInGateway::Received() const {
  std::lock_guard<std::mutex> lock(mu_);
  return received_;
}

std::vector<Delivery> StandInGateway::Registrations() const {
  std::vector<Delivery> found;
  // Filters a copy, so mu_ is held only while Received makes it.
  for (const Delivery& delivery : Received()) {
    if (delivery.cmd == proto::ReqServerRegist) found.push_back(delivery);
  }
  return found;
}

std::vector<Delivery> StandInGateway::ForPlayer(int32_t player) const {
  std::vector<Delivery> found;
  for (const Delivery& delivery : Received()) {
    if (delivery.IsForPlayer(player)) found.push_back(delivery);
  }
  return found;
}

std::vector<std::string> StandInGateway::Statements() const {
  std::lock_guard<std::mutex> lock(mu_);
  return statements_;
}

std::vector<std::string> StandInGateway::SqlErrors() const {
  std::lock_guard<std::mutex> lock(mu_);
  return sql_errors_;
}

int StandInGateway::Connections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return connections_;
}

int StandInGateway::SendClientRequest(int32_t player, int cmd,
                                      const google::protobuf::MessageLite* message) {
  return SendAs(common::emEpType_Client, player, cmd, message);
}

int StandInGateway::SendAs(int32_t src_type, int32_t src_id, int cmd,
                           const google::protobuf::MessageLite* message) {
  return SendCopies(src_type, src_id, cmd, message, 1);
}

int StandInGateway::SendCopies(int32_t src_type, int32_t src_id, int cmd,
                               const google::protobuf::MessageLite* message, int copies) {
  int sent = 0;
  bool fits = true;
  // The references stay valid because OnLoop returns only after the work has run. With two
  // registered servers and copies 3, sent ends at 6; with no server it is 0, not -1.
  OnLoop([&] {
    fits = QueueToServers(
        [&](int32_t server_id) {
          return Wire(cmd, ToGameServer(src_type, src_id, server_id), message);
        },
        copies, &sent);
  });
  return fits ? sent : -1;
}

bool StandInGateway::Post(int32_t src_type, int32_t src_id, int cmd,
                          const google::protobuf::MessageLite* message) {
  // A copy travels: the caller's message may be gone when the packet leaves.
  std::shared_ptr<google::protobuf::MessageLite> copy;
  if (message != nullptr) {
    copy.reset(message->New());
    copy->CheckTypeAndMergeFrom(*message);
  }
  // Packed once with server id 0 just to answer the caller, since the posted work runs later and
  // its result goes nowhere.
  if (Wire(cmd, ToGameServer(src_type, src_id, 0), copy.get()).empty()) return false;
  ios_.post([this, src_type, src_id, cmd, copy] {
    int sent = 0;
    QueueToServers(
        [&](int32_t server_id) {
          return Wire(cmd, ToGameServer(src_type, src_id, server_id), copy.get());
        },
        1, &sent);
  });
  return true;
}

bool StandInGateway::QueueToServers(const std::function<std::string(int32_t server_id)>& wire_of,
                                    int copies, int* sent) {
  for (const std::shared_ptr<Session>& session : sessions_) {
    if (!session->registered) continue;
    // Built anew for each server, because the head carries that server's id; the copies for one
    // server share the same bytes.
    const std::string wire = wire_of(session->server_id);
    if (wire.empty()) return false;
    for (int n = 0; n < copies; ++n) session->Send(wire);
    *sent += copies;
  }
  return true;
}

void StandInGateway::set_client_handler(ClientHandler handler) {
  // Swapped on the loop's thread, so OnPacket sees one handler for the whole of a packet.
  OnLoop([&] { client_handler_ = std::move(handler); });
}

void StandInGateway::CountArrivals(int cmd) {
  std::lock_guard<std::mutex> lock(mu_);
  counted_cmd_ = cmd;
  arrivals_.clear();
}

size_t StandInGateway::ArrivalCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return arrivals_.size();
}

bool StandInGateway::WaitForArrivals(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mu_);
  return arrived_.wait_for(lock, limit, [&] { return arrivals_.size() >= count; });
}

std::vector<std::chrono::steady_clock::time_point> StandInGateway::Arrivals() const {
  std::lock_guard<std::mutex> lock(mu_);
  return arrivals_;
}

void StandInGateway::DropLinks() {
  // The acceptor stays open, so servers can connect again at once.
  OnLoop([this] { CloseSessions(); });
}

void StandInGateway::StopListening() {
  OnLoop([this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    CloseSessions();
  });
}

bool StandInGateway::Restore(std::string* error) {
  bool listening = false;
  OnLoop([&] {
    if (acceptor_.is_open()) {
      listening = true;  // never stopped: already accepting
    } else if (Listen(error)) {
      listening = true;
      Accept();
    }
  });
  return listening;
}

bool StandInGateway::WaitFor(const std::function<bool()>& done,
                             std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Asked without mu_ held, since the condition may call Received or other methods that lock it.
  // It is asked at least once, even with a limit of 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::unique_lock<std::mutex> lock(mu_);
    // A packet arriving between the question and this wait is missed by the wake-up; the 50 ms cap
    // bounds that delay.
    arrived_.wait_for(lock, std::chrono::milliseconds(50));
  }
  return true;
}

// Must not be called on the loop's own thread, which would wait for itself, nor before Start has
// succeeded, as nothing would run the work.
void StandInGateway::OnLoop(const std::function<void()>& work) {
  std::promise<void> finished;
  ios_.post([&] {
    work();
    finished.set_value();
  });
  finished.get_future().wait();
}

void StandInGateway::CloseSessions() {
  for (const std::shared_ptr<Session>& session : sessions_) session->Close();
  // Drops only the list's references; a session lives on until its cancelled handlers have run.
  sessions_.clear();
  std::lock_guard<std::mutex> lock(mu_);
  connections_ = 0;
}

}  // namespace standin
