#include "vantor2/tcp_handler.h"

#include <glog/logging.h>
#include <netinet/tcp.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/socket_base.hpp>
#include <cerrno>
#include <cstring>

namespace vantor2 {
namespace {

int g_socket_id = 0;     // numbers the links
int g_object_count = 0;  // links alive

using boost::asio::ip::tcp;
using TcpKeepIdle = boost::asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPIDLE>;
using TcpKeepInterval = boost::asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPINTVL>;
using TcpKeepCount = boost::asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPCNT>;

// Numeric addresses only: IPv6 (with an optional scope) first, then IPv4. No name lookup.
tcp::endpoint NumericEndpoint(const std::string& host, unsigned short port,
                              boost::system::error_code& error) {
  boost::asio::ip::address address = boost::asio::ip::make_address(host, error);
  return tcp::endpoint(address, port);
}

// Sets a buffer size option; without `force`, only when the size in effect is smaller.
template <typename Option>
int SetBufferSize(tcp::socket& socket, int size, bool force) {
  boost::system::error_code error;
  if (!force) {
    Option current;
    socket.get_option(current, error);
    if (error) return error.value();
    if (current.value() / 2 >= size) return 0;
  }
  socket.set_option(Option(size), error);
  return error.value();
}

}  // namespace

// Hands each packet of one read to the message observer as the parser cuts it, while the
// connection the read belongs to lasts.
class TcpHandler::Delivery : public PacketSink {
 public:
  Delivery(TcpHandler* link, uint64_t connection) : link_(link), connection_(connection) {}

  bool Take(NativeStreamPtr packet) override {
    if (connection_ != link_->connection_) return false;
    const std::shared_ptr<const MessageEventObserver> observer = link_->msg_observer_;
    if (*observer) {
      (*observer)(link_, std::move(packet));
    } else {
      int16_t cmd = 0;
      std::memcpy(&cmd, packet->buffer_ + BasicStream::PACKET_CMD_OFFSET, sizeof(cmd));
      LOG(ERROR) << "TcpHandler::OnRead, FAILED. no message observer, packet dropped. cmd:="
                 << cmd << ", guid:=" << link_->guid_;
    }
    // An observer that closes the link ends this connection and the delivery of its packets.
    return connection_ == link_->connection_;
  }

 private:
  TcpHandler* const link_;
  const uint64_t connection_;
};

TcpHandler::TcpHandler(boost::asio::io_service& ios, ProtocolParserInterface* parser)
    : ios_(ios),
      socket_(ios),
      parser_(parser),
      guid_(++g_socket_id),
      msg_observer_(std::make_shared<const MessageEventObserver>()) {
  ++g_object_count;
}

TcpHandler::~TcpHandler() {
  --g_object_count;
  if (g_object_count % 100 == 0) {
    LOG(INFO) << "TcpHandler destruct g_object_count:" << g_object_count;
  }
}

int TcpHandler::object_count() { return g_object_count; }

void TcpHandler::Connect(const std::string& host, unsigned short port) {
  status_ = CONNECTING;
  const uint64_t connection = ++connection_;
  TcpHandlerPtr self = shared_from_this();
  boost::system::error_code error;
  const tcp::endpoint endpoint = NumericEndpoint(host, port, error);
  if (!error && !socket_.is_open()) socket_.open(endpoint.protocol(), error);
  if (error) {
    // Reported like a refused connect, from the event loop, never from inside this call.
    boost::asio::post(ios_, [self, connection, error] { self->OnConnect(connection, error); });
    return;
  }
  socket_.async_connect(endpoint, [self, connection](const boost::system::error_code& result) {
    self->OnConnect(connection, result);
  });
}

void TcpHandler::OnConnect(uint64_t connection, const boost::system::error_code& error) {
  if (connection != connection_) return;  // abandoned by Close or a newer Connect
  if (!error) {
    status_ = CONNECTED;
    Init();
  }
  ConnectEventObserver observer = connect_observer_;  // the call may replace the observer
  if (observer) observer(this, error.value());
}

int TcpHandler::SyncConnect(const std::string& host, unsigned short port) {
  ++connection_;
  boost::system::error_code error;
  const tcp::endpoint endpoint = NumericEndpoint(host, port, error);
  if (!error && !socket_.is_open()) socket_.open(endpoint.protocol(), error);
  if (!error) socket_.connect(endpoint, error);
  if (error) {
    status_ = NORMAL;
    return error.value();
  }
  status_ = CONNECTED;
  if (parser_) parser_->Clear();
  StartRead();
  return 0;
}

void TcpHandler::Init() {
  boost::system::error_code ignored;
  socket_.set_option(boost::asio::socket_base::keep_alive(true), ignored);
  socket_.set_option(TcpKeepIdle(60), ignored);      // seconds idle before the first probe
  socket_.set_option(TcpKeepInterval(30), ignored);  // seconds between probes
  socket_.set_option(TcpKeepCount(3), ignored);      // probes before the connection drops
  socket_.set_option(tcp::no_delay(true), ignored);  // small packets leave at once
  if (parser_) parser_->Clear();
  StartRead();
}

void TcpHandler::StartRead() {
  TcpHandlerPtr self = shared_from_this();
  const uint64_t connection = connection_;
  socket_.async_read_some(boost::asio::buffer(buffer_),
                          [self, connection](const boost::system::error_code& error, size_t bytes) {
                            self->OnRead(connection, error, bytes);
                          });
}

void TcpHandler::OnRead(uint64_t connection, const boost::system::error_code& error, size_t bytes) {
  if (connection != connection_) return;
  if (error) {
    close_(error.value());
    return;
  }
  if (parser_) {
    const std::shared_ptr<ProtocolParserInterface> parser = parser_;
    Delivery delivery(this, connection);
    // What the observers send in answer to this read's packets leaves together once they are
    // all handled, in one write rather than one for the first answer and one for the rest.
    delivering_ = true;
    parser->Parse(buffer_, bytes, delivery);
    delivering_ = false;
  }
  if (connection != connection_) return;
  if (!writing_ && !sendbuffers_.empty()) StartWrite();
  StartRead();
}

void TcpHandler::SetMessageObserver(MessageEventObserver observer) {
  msg_observer_ = std::make_shared<const MessageEventObserver>(std::move(observer));
}

int TcpHandler::Send(const char* data, size_t count) {
  if (status_ != CONNECTED) return -1;
  if (!sendbuffers_.Append(data, count)) {
    LOG(ERROR) << "TcpHandler::Send, FAILED. count:=" << count
               << ", more than one packet can hold, guid:=" << guid_;
    return -1;
  }
  if (!writing_ && !delivering_) StartWrite();
  return 0;
}

int TcpHandler::Send(const NativeStream& packet) {
  return Send(packet.buffer_, packet.packetsize_);
}

void TcpHandler::StartWrite() {
  writing_ = true;
  TcpHandlerPtr self = shared_from_this();
  const uint64_t connection = connection_;
  socket_.async_write_some(
      boost::asio::buffer(sendbuffers_.front_data(), sendbuffers_.front_size()),
      [self, connection](const boost::system::error_code& error, size_t bytes) {
        self->OnWrite(connection, error, bytes);
      });
}

void TcpHandler::OnWrite(uint64_t connection, const boost::system::error_code& error,
                         size_t bytes) {
  if (connection != connection_) return;
  writing_ = false;
  if (error) {
    close_(error.value());
    return;
  }
  // A write may take only part of what it was offered; the rest goes with the next one.
  sendbuffers_.Consume(bytes);
  if (!sendbuffers_.empty()) StartWrite();
}

void TcpHandler::Close(bool disconnect_close_observer) {
  if (status_ == DELAY_CLOSE || status_ == CLOSED) return;
  if (disconnect_close_observer) close_observer_ = nullptr;
  close_(0);
}

void TcpHandler::close_(int error) {
  if (status_ == CLOSED) return;
  status_ = CLOSED;
  ++connection_;
  // Closing at once lets the next connect open a fresh socket. The cancelled operations no
  // longer touch the queue's chunks, so they can go now.
  boost::system::error_code ignored;
  socket_.close(ignored);
  sendbuffers_.Clear();
  writing_ = false;
  if (parser_) parser_->Clear();
  CloseEventObserver observer = close_observer_;
  if (observer) observer(this, error);
}

void TcpHandler::Activate() {
  status_ = CONNECTED;
  ConnectEventObserver observer = connect_observer_;
  if (observer) observer(this, 0);
  Init();
}

void TcpHandler::Shutdown() {
  status_ = DELAY_CLOSE;
  boost::system::error_code ignored;
  socket_.shutdown(Socket::shutdown_both, ignored);
}

void TcpHandler::SetParser(ProtocolParserInterface* parser) { parser_.reset(parser); }

int TcpHandler::SetSendBufferSize(int send_buffer_size, bool force) {
  return SetBufferSize<boost::asio::socket_base::send_buffer_size>(socket_, send_buffer_size,
                                                                   force);
}

int TcpHandler::SetReceiveBufferSize(int receive_buffer_size, bool force) {
  return SetBufferSize<boost::asio::socket_base::receive_buffer_size>(socket_, receive_buffer_size,
                                                                      force);
}

std::string TcpHandler::GetRomoteAddress() const {
  boost::system::error_code error;
  const tcp::endpoint peer = socket_.remote_endpoint(error);
  return error ? "0.0.0.0" : peer.address().to_string();
}

std::string TcpHandler::GetLocalAddress() const {
  boost::system::error_code error;
  const tcp::endpoint local = socket_.local_endpoint(error);
  return error ? "0.0.0.0" : local.address().to_string();
}

unsigned short TcpHandler::GetRomotePort() const {
  boost::system::error_code error;
  const tcp::endpoint peer = socket_.remote_endpoint(error);
  return error ? 0 : peer.port();
}

}  // namespace vantor2
