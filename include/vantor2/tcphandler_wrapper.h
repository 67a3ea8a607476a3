#pragma once
// Keeps a connection to one peer up for the life of its owner: owns one TCP link with the
// framing of its choice, passes the link's events on to the owner's callbacks and, after every
// closure, connects again after a fixed delay, for ever. The link is created at the first
// connect and reused for every later connection, so its pointer stays the same.
//
// Nothing of a destroyed wrapper is touched afterwards: completions still in flight (a connect,
// the reconnection timer) find it gone and do nothing.

#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "vantor2/parser.h"
#include "vantor2/tcp_handler.h"

namespace vantor2 {

class TcpHanlderWrapper {
 public:
  using ErrorCode = int32_t;

  // No link yet; reconnection delay 9 s.
  TcpHanlderWrapper(boost::asio::io_service& ios, ParserType type);
  // Closes the link without telling the close callback; no reconnection follows.
  virtual ~TcpHanlderWrapper();
  TcpHanlderWrapper(const TcpHanlderWrapper&) = delete;
  TcpHanlderWrapper& operator=(const TcpHanlderWrapper&) = delete;

  // Seconds between a closure and the next attempt, from the next closure on.
  void set_reconnect_time(long seconds) { reconnect_delay_ = seconds; }

  // The owner's callbacks, replacing earlier ones. The message callback is copied into the
  // link when the link is created, so register it before the first connect; the other two
  // take effect at once.
  void RegisterMessageHandler(MessageEventObserver handler) {
    message_handler_ = std::move(handler);
  }
  void RegisterCloseHandler(CloseEventObserver handler) { closehandler_ = std::move(handler); }
  void RegisterConnectHandler(ConnectEventObserver handler) {
    connecthandler_ = std::move(handler);
  }

  // Remembers the numeric address and starts an asynchronous connect; the outcome reaches the
  // connect callback. A failed attempt is closed at once and retried after the delay.
  virtual void Connect(const std::string& host, unsigned short port);
  // Remembers the address and connects blocking: 0 or the error number. A failure here arms
  // no reconnection.
  virtual int AyncConnect(const std::string& host, unsigned short port);
  // 0 when the packet is queued on the link; -1 (packet dropped) when there is no link yet or
  // it is not connected.
  virtual int SendTo(const NativeStream& packet);
  // Closes the link: the close callback is told 0 and a reconnection is armed as after any
  // closure. Does nothing before the first connect.
  virtual void Close();

  // The link, or null before the first connect; valid while the wrapper lives.
  TcpHandler* GetTcpHandler() const { return handler_.get(); }

 private:
  // Creates the link on first use, with a parser of the wrapper's framing.
  void NewTcpHanlder();
  void ConnectStep();
  void OnLinkConnect(TcpHandler* link, ErrorCode error);
  void OnLinkClose(TcpHandler* link, ErrorCode error);
  void OnAlarm(const boost::system::error_code& error);

  boost::asio::io_service& io_service_;
  const ParserType parser_type_;
  std::string host_;
  unsigned short port_ = 0;
  std::unique_ptr<boost::asio::steady_timer> timer_;  // created at the first closure
  TcpHandlerPtr handler_;
  long reconnect_delay_ = 9;
  MessageEventObserver message_handler_;
  CloseEventObserver closehandler_;
  ConnectEventObserver connecthandler_;
  // Completions hold a weak copy and do nothing once the wrapper is gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace vantor2
