#pragma once
// One client-side TCP connection on the event loop: connects to a numeric address, reads
// without pause into a fixed buffer, cuts what it reads into packets with its framing parser and
// hands each to its owner, queues outgoing bytes and writes them one write at a time, and tells
// its owner about connection and closure through observers.
//
// A link serves any number of connections in turn; each starts clean, with an empty parser and
// an empty send queue. Every pending operation holds a reference to the link, so the link lives
// until its last completion has run; completions of a connection that has since closed are
// ignored. All operations and observers run on the event-loop thread; nothing throws.

#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "vantor2/parser.h"
#include "vantor2/send_queue.h"
#include "vantor2/streambase.h"

namespace vantor2 {

enum SocketStatus {
  NORMAL = 0,       // created, or a blocking connect failed
  CONNECTING = 1,   // an asynchronous connect is under way, or failed and the link is not closed
  CONNECTED = 2,    // reading; sending allowed
  DELAY_CLOSE = 3,  // shut down, waiting for the read to fail
  CLOSED = 4,       // closed; the close observer has been told
};

class TcpHandler;
// Every packet received, in order.
using MessageEventObserver = std::function<void(TcpHandler* link, NativeStreamPtr packet)>;
// An asynchronous connect completed: 0 when connected, else the error number.
using ConnectEventObserver = std::function<void(TcpHandler* link, int error)>;
// The link closed: the error number of the failed read or write, or 0 when its owner closed it.
using CloseEventObserver = std::function<void(TcpHandler* link, int error)>;

class TcpHandler : public std::enable_shared_from_this<TcpHandler> {
 public:
  using Socket = boost::asio::ip::tcp::socket;

  // A link in NORMAL on `ios`, taking ownership of `parser` (may be null: received bytes are
  // then ignored). Create it with std::make_shared: pending operations share it.
  TcpHandler(boost::asio::io_service& ios, ProtocolParserInterface* parser);
  ~TcpHandler();
  TcpHandler(const TcpHandler&) = delete;
  TcpHandler& operator=(const TcpHandler&) = delete;

  // Observers; set them before connecting. A packet that arrives with no message observer is
  // dropped and logged. Each packet reaches the message observer as soon as it is cut from
  // the bytes read, before the next one is; an observer that closes the link ends the delivery.
  void SetMessageObserver(MessageEventObserver observer);
  void SetConnectObserver(ConnectEventObserver observer) {
    connect_observer_ = std::move(observer);
  }
  void SetCloseObserver(CloseEventObserver observer) { close_observer_ = std::move(observer); }

  // Starts an asynchronous connect (status CONNECTING). `host` must be a numeric IPv6 address
  // (with an optional "%" scope) or IPv4 dotted address; anything else, like a failure to open
  // the socket, reaches the connect observer as an error through the event loop. On success the
  // status is CONNECTED and reading starts; after a failure the status stays CONNECTING until
  // the owner closes the link.
  void Connect(const std::string& host, unsigned short port);
  // Blocking connect with no time limit, same address rules. 0 and CONNECTED (reading, socket
  // options untouched, no observer called), or the error number and NORMAL.
  int SyncConnect(const std::string& host, unsigned short port);

  // Queues `count` bytes and starts a write unless one is in flight or the link is handing on
  // the packets of a read (the write then starts once they are all handled, so that the
  // answers to one read leave together). 0 when queued; -1 when the
  // link is not CONNECTED or `count` exceeds one packet (SendQueue::kMaxAppend, logged); the
  // bytes are then dropped.
  int Send(const char* data, size_t count);
  // Sends the packet's `packetsize_` bytes, as above.
  int Send(const NativeStream& packet);

  // Closes a link that is not dead (DELAY_CLOSE or CLOSED): the close observer is told 0,
  // unless `disconnect_close_observer` removes it first for good. Pending operations are
  // abandoned and queued bytes dropped.
  void Close(bool disconnect_close_observer);
  // For a socket connected by other means: CONNECTED, the connect observer told 0, reading.
  void Activate();
  // Shuts both directions down (DELAY_CLOSE); the link closes when its read fails.
  void Shutdown();
  // Replaces the parser (owned), dropping the old one with any partial packet in it. Called
  // from the message observer, it takes over from the next read; the old parser finishes the
  // current one.
  void SetParser(ProtocolParserInterface* parser);

  // Set SO_SNDBUF / SO_RCVBUF. Without `force`, nothing changes when the size in effect (half
  // what the system reports, since it doubles what it is given) is already at least the one
  // asked for. 0, or the failing call's error number (9 when no socket is open).
  int SetSendBufferSize(int send_buffer_size, bool force);
  int SetReceiveBufferSize(int receive_buffer_size, bool force);

  // The connected peer's address as text, or "0.0.0.0" with no peer; its port, or 0.
  std::string GetRomoteAddress() const;
  unsigned short GetRomotePort() const;
  // This end's address as text (the interface the connection left by), or "0.0.0.0" when
  // the socket is not open.
  std::string GetLocalAddress() const;

  Socket& socket() { return socket_; }
  SocketStatus status() const { return status_; }
  // Packets Send accepted that are not yet wholly handed to the socket (those of a closed
  // connection are dropped, not counted).
  size_t unsent_packets() const { return sendbuffers_.packets(); }
  // The link's number, from a process-wide counter: the first link is 1.
  int guid() const { return guid_; }
  // Number of links alive in the process.
  static int object_count();

 private:
  class Delivery;

  void OnConnect(uint64_t connection, const boost::system::error_code& error);
  // Socket options of a new connection (errors ignored), a clean parser, then reading.
  void Init();
  void StartRead();
  void OnRead(uint64_t connection, const boost::system::error_code& error, size_t bytes);
  void StartWrite();
  void OnWrite(uint64_t connection, const boost::system::error_code& error, size_t bytes);
  // The closure: CLOSED, socket closed, nothing of this connection kept, the observer told.
  void close_(int error);

  boost::asio::io_service& ios_;
  Socket socket_;
  // Shared with a read in progress, which keeps the parser it started with.
  std::shared_ptr<ProtocolParserInterface> parser_;
  char buffer_[PACKET_BUFFER_SIZE];  // the read buffer
  SocketStatus status_ = NORMAL;
  SendQueue sendbuffers_;
  int guid_;
  bool writing_ = false;     // a write is in flight
  bool delivering_ = false;  // the packets of a read are being handed on; sends wait for the end
  // Raised by every connect and closure; a completion started under an older value belongs to
  // an abandoned connection and is ignored.
  uint64_t connection_ = 0;
  // Shared with a delivery in progress, so that an observer may replace itself; never null.
  std::shared_ptr<const MessageEventObserver> msg_observer_;
  ConnectEventObserver connect_observer_;
  CloseEventObserver close_observer_;
};

using TcpHandlerPtr = std::shared_ptr<TcpHandler>;

}  // namespace vantor2
