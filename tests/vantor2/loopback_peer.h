#pragma once
// The far end of a link under test: an acceptor on 127.0.0.1 that takes connections one after
// the other on the test's event loop, records what the current one receives, and can answer,
// close it, or stop listening. Plus a helper that runs the loop until a condition holds.

#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vantor2_test {

class LoopbackPeer {
 public:
  // Listens on `port` of 127.0.0.1 (0: a free port).
  LoopbackPeer(boost::asio::io_service& io, unsigned short port = 0);
  ~LoopbackPeer();

  unsigned short port() const { return port_; }
  // Connections accepted so far.
  int accepted() const { return accepted_; }
  // Bytes received on the current connection.
  const std::string& received() const { return received_; }
  // True once the current connection's read has ended (the link closed it, or an error).
  bool ended() const { return ended_; }

  // Writes `bytes` to the current connection.
  void Send(const std::string& bytes);
  // Closes the current connection.
  void CloseConnection();
  // Closes the acceptor: further connects are refused.
  void StopListening();

 private:
  struct Connection;
  void Accept();
  void Read(std::shared_ptr<Connection> connection);

  boost::asio::io_service& io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::shared_ptr<Connection> current_;
  int accepted_ = 0;
  std::string received_;
  bool ended_ = false;
};

// Runs `io` until `done` holds or `limit` passes; returns `done()`. A guard against hanging, not
// a measure of time.
bool RunUntil(boost::asio::io_service& io, const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace vantor2_test
