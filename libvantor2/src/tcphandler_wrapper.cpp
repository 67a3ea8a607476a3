/*
 * Keeps one TCP link to a stored host and port and tries again after a close. Connect creates the
 * link on first use and starts it; when the link reports a close, a timer is armed, and its expiry
 * runs the same connect step on the same link object. Link and timer callbacks hold a weak
 * reference to alive_, so one that arrives after the wrapper is gone does nothing.
 */
#include "vantor2/tcphandler_wrapper.h"

#include <chrono>

namespace vantor2 {

TcpHanlderWrapper::TcpHanlderWrapper(boost::asio::io_service& ios, ParserType type)
    : io_service_(ios), parser_type_(type) {}

TcpHanlderWrapper::~TcpHanlderWrapper() {
  if (timer_) timer_->cancel();
  if (handler_) handler_->Close(true);
}

void TcpHanlderWrapper::Connect(const std::string& host, unsigned short port) {
  host_ = host;
  port_ = port;
  ConnectStep();
}

// Goes through the link's SyncConnect and returns its result. The address is stored first because
// a later reconnect reads it from host_ and port_.
int TcpHanlderWrapper::AyncConnect(const std::string& host, unsigned short port) {
  host_ = host;
  port_ = port;
  NewTcpHanlder();
  return handler_->SyncConnect(host_, port_);
}

int TcpHanlderWrapper::SendTo(const NativeStream& packet) {
  return handler_ ? handler_->Send(packet) : -1;
}

void TcpHanlderWrapper::Close() {
  if (handler_) handler_->Close(false);
}

void TcpHanlderWrapper::NewTcpHanlder() {
  // Later attempts reuse the link, so the observers are set only once, when it is created.
  if (handler_) return;
  handler_ = std::make_shared<TcpHandler>(io_service_,
                                          ProtocolParserInterface::CreateObject(parser_type_));
  std::weak_ptr<char> alive = alive_;
  handler_->SetCloseObserver([this, alive](TcpHandler* link, int error) {
    if (!alive.expired()) OnLinkClose(link, error);
  });
  handler_->SetConnectObserver([this, alive](TcpHandler* link, int error) {
    if (!alive.expired()) OnLinkConnect(link, error);
  });
  // Packets go straight from the link to the owner.
  handler_->SetMessageObserver(message_handler_);
}

void TcpHanlderWrapper::ConnectStep() {
  NewTcpHanlder();
  handler_->Connect(host_, port_);
}

void TcpHanlderWrapper::OnLinkConnect(TcpHandler* link, ErrorCode error) {
  // Taken before the callback, since alive_ itself can't be read once the wrapper is destroyed.
  std::weak_ptr<char> alive = alive_;
  if (connecthandler_) connecthandler_(link, error);
  // The owner may have destroyed the wrapper from its callback.
  if (error != 0 && !alive.expired()) handler_->Close(false);
}

void TcpHanlderWrapper::OnLinkClose(TcpHandler* link, ErrorCode error) {
  if (!timer_) timer_ = std::make_unique<boost::asio::steady_timer>(io_service_);
  // Re-arming cancels a wait still pending, so at most one attempt is ever waiting.
  timer_->expires_after(std::chrono::seconds(reconnect_delay_));
  std::weak_ptr<char> alive = alive_;
  timer_->async_wait([this, alive](const boost::system::error_code& result) {
    if (!alive.expired()) OnAlarm(result);
  });
  // Runs last, with no member touched afterwards, so the owner may destroy the wrapper here.
  if (closehandler_) closehandler_(link, error);
}

void TcpHanlderWrapper::OnAlarm(const boost::system::error_code& error) {
  // A cancelled or re-armed wait completes with an error, which must not start a connect.
  if (!error) ConnectStep();
}

}  // namespace vantor2
