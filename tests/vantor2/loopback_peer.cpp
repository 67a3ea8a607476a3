/*
 * Runs two self-renewing chains of asynchronous operations: Accept takes a connection and asks for
 * the next, Read appends bytes and reads again. They advance while the caller runs the event loop,
 * for instance through RunUntil. A newly accepted connection closes and replaces the current one,
 * and the accessors then describe the new one.
 */
#include "loopback_peer.h"

#include <boost/asio/write.hpp>
#include <thread>

namespace vantor2_test {

using boost::asio::ip::tcp;

struct LoopbackPeer::Connection {
  explicit Connection(boost::asio::io_service& io) : socket(io) {}
  tcp::socket socket;
  char buffer[4096];
};

LoopbackPeer::LoopbackPeer(boost::asio::io_service& io, unsigned short port)
    : io_(io), acceptor_(io) {
  const tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(tcp::acceptor::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen();
  // Port 0 lets the system choose, so the real number is read back after the bind.
  port_ = acceptor_.local_endpoint().port();
  Accept();
}

LoopbackPeer::~LoopbackPeer() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  if (current_) current_->socket.close(ignored);
}

void LoopbackPeer::Accept() {
  auto connection = std::make_shared<Connection>(io_);
  acceptor_.async_accept(connection->socket, [this, connection](boost::system::error_code error) {
    if (error) return;
    if (current_) {
      boost::system::error_code ignored;
      current_->socket.close(ignored);
    }
    current_ = connection;
    ++accepted_;
    received_.clear();
    ended_ = false;
    Read(connection);
    Accept();
  });
}

void LoopbackPeer::Read(std::shared_ptr<Connection> connection) {
  connection->socket.async_read_some(
      boost::asio::buffer(connection->buffer),
      [this, connection](boost::system::error_code error, size_t bytes) {
        // Closing a replaced connection ends its pending read with an error, which must not mark
        // its successor as ended.
        if (connection != current_) return;
        if (error) {
          ended_ = true;
          return;
        }
        received_.append(connection->buffer, bytes);
        Read(connection);
      });
}

// Needs an accepted connection, as current_ is empty before the first.
void LoopbackPeer::Send(const std::string& bytes) {
  // async_write does not copy the bytes; the handler keeps this copy alive until the write is
  // done.
  auto copy = std::make_shared<std::string>(bytes);
  boost::asio::async_write(current_->socket, boost::asio::buffer(*copy),
                           [copy](boost::system::error_code, size_t) {});
}

void LoopbackPeer::CloseConnection() {
  boost::system::error_code ignored;
  current_->socket.close(ignored);
}

void LoopbackPeer::StopListening() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
}

bool RunUntil(boost::asio::io_service& io, const std::function<bool()>& done,
              std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // A loop that ran out of work stays stopped and would run no later handler without a restart.
    if (io.stopped()) io.restart();
    if (io.run_one_for(std::chrono::milliseconds(10)) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return done();
}

}  // namespace vantor2_test
