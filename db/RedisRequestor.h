#pragma once
// A small synchronous Redis client for the data layer's legacy operations: a command
// object encodes one command as an array of bulk strings, writes it on the connection's
// socket, reads the reply in place and hands the caller a result record.
//
//   cpp_redis::Requestor redis(io, "127.0.0.1", "6379", password);
//   if (!redis().Connect()) ...;
//   cpp_redis::StringRequest req(redis());
//   req.incr("R_AWARD42", 5);
//   cpp_redis::Result* r = req().getResults();  // r->resultCode_ == 2, r->intResults_[0]
//
// Everything runs on the caller's thread; a request blocks until its reply is read.

#include <hiredis/read.h>

#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cpp_redis {

using BYTES = std::vector<char>;
using RESULTS_TYPE = std::vector<BYTES>;
using INT_RESULTS_TYPE = std::vector<int64_t>;
using KEYS = std::vector<std::string>;
using PAIR = std::pair<std::string, BYTES>;  // a key and its value's bytes
using PAIRS = std::vector<PAIR>;

// Result codes of a reply.
enum ResultCode {
  kWriteFailed = -1,  // the request could not be written; a reconnect was started
  kReadFailed = -2,   // the reply could not be read (link lost, malformed reply)
  kData = 0,          // a bulk string, an array or nil: the elements in results_
  kStatus = 1,        // a status line ("OK"): the text in status_
  kInteger = 2,       // an integer: in intResults_[0]
  kError = 3,         // an error reply: its text in err_
};

// One reply.
struct Result {
  int resultCode_ = kData;
  std::string err_;
  std::string status_;
  INT_RESULTS_TYPE intResults_;
  RESULTS_TYPE results_;  // a nil element equals NIL(); integers inside arrays as decimal text

  void Clear();
};

// The element that stands for a nil reply (a missing key). It is a marker of bytes no
// command of the data layer stores, compared by value.
const BYTES& NIL();
// Appends `key` to `keys`.
void add2keys(const std::string& key, KEYS& keys);
// The text of a byte element.
inline std::string ToString(const BYTES& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Hands the last reply of a request to the caller.
class ResultExtractor {
 public:
  void extract(Result* result) { r_ = result; }
  // The last reply handed over; null before any request. Valid until the connection's
  // next request.
  Result* getResults() const { return r_; }

 private:
  Result* r_ = nullptr;
};

// One Redis connection. Not copyable.
class Connection {
 public:
  // `host` is an IP address in text form, `port` decimal text; an empty `password` sends
  // no AUTH. Nothing is connected yet.
  Connection(boost::asio::io_service& io, std::string host, std::string port,
             std::string password = "");
  ~Connection();  // closes the socket
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects now, blocking, and authenticates; whether the connection is usable.
  bool Connect();
  // Starts an asynchronous reconnect on the event loop unless one is in flight.
  void ConnectTo();

  // Writes one encoded request and reads its replies, handing each to `extractor`. While
  // accumulating, the bytes are only collected. A failed write starts a reconnect and
  // hands over a result with code kWriteFailed.
  void request(const BYTES& bytes, ResultExtractor& extractor, bool fromAccumulation = false);

  // From now on requests are collected instead of sent.
  void StartAccumulation();
  // Sends every collected request in one write and reads their replies; `extractor` ends
  // holding the last one. Nothing happens when nothing was collected.
  void FlushAccumulation(ResultExtractor& extractor);
  bool accumulating() const { return isAccumulation_; }
  // The collected, unsent bytes.
  const BYTES& accumulated() const { return accumulator_; }

  // Reads one complete reply into the last result; false (with code kReadFailed) when no
  // reply could be read. Clears the alive flag when no further reply belongs to the
  // request.
  bool reply();

 private:
  bool Authenticate();
  void OnConnect(const boost::system::error_code& error);

  std::string host_;
  std::string port_;
  std::string password_;
  boost::asio::io_service& io_service_;
  std::unique_ptr<boost::asio::ip::tcp::socket> socket_;
  bool has_connect_request_ = false;
  Result result_;
  bool isAlive_ = false;
  size_t pending_replies_ = 0;
  bool isAccumulation_ = false;
  BYTES accumulator_;
  size_t accumulated_requests_ = 0;
  redisReader* reader_;
};

// The requesting end of a connection.
class Requestor {
 public:
  Requestor(boost::asio::io_service& io, std::string host, std::string port,
            std::string password = "")
      : c_(io, std::move(host), std::move(port), std::move(password)) {}
  // The connection the command objects are built on.
  Connection& operator()() { return c_; }

 private:
  Connection c_;
};

// Encodes and sends one command on a connection.
class RequestImpl {
 public:
  explicit RequestImpl(Connection& c) : c_(c) {}
  RequestImpl(const RequestImpl&) = delete;
  RequestImpl& operator=(const RequestImpl&) = delete;

  ResultExtractor& operator()() { return p_; }
  // Sends `command` followed by the strings of `list`.
  void operator()(const std::string& command, const KEYS& list);
  // Sends `command` followed by key and value of every pair.
  void operator()(const std::string& command, const PAIRS& pairs);

 private:
  Connection& c_;
  ResultExtractor p_;
};

// The encoding of a command: "*" and the element count, then "$", the length and the
// bytes of every element, each line ended by CR LF.
BYTES Encode(const std::string& command, const std::vector<BYTES>& args);

// A (key, bytes) pair from a text value or from an unsigned number's decimal text.
PAIR makePair(const std::string& key, const std::string& value);
PAIR makePair(const std::string& key, unsigned value);
// Appends `pair` to `pairs` unless its key is empty.
void makePairs(const PAIR& pair, PAIRS& pairs);
// `command key`, `command key1 key2`, `command key id`, `command key value` of a pair.
void req1key(const std::string& command, const std::string& key, RequestImpl& impl);
void req2keys(const std::string& command, const std::string& key1, const std::string& key2,
              RequestImpl& impl);
void req1key1id(const std::string& command, const std::string& key, int64_t id, RequestImpl& impl);
void reqPair(const std::string& command, const PAIR& pair, RequestImpl& impl);

// MGET, MSET and INCRBY.
class StringRequest {
 public:
  explicit StringRequest(Connection& c) : impl_(c) {}
  void get(const KEYS& keys) { impl_("MGET", keys); }
  void set(const PAIRS& pairs) { impl_("MSET", pairs); }
  void incr(const std::string& key, int increment) { req1key1id("INCRBY", key, increment, impl_); }
  ResultExtractor& operator()() { return impl_(); }

 private:
  RequestImpl impl_;
};

// DEL.
class GenericRequest {
 public:
  explicit GenericRequest(Connection& c) : impl_(c) {}
  void del(const KEYS& keys) { impl_("DEL", keys); }
  ResultExtractor& operator()() { return impl_(); }

 private:
  RequestImpl impl_;
};

// SMEMBERS, SADD and SREM.
class SetRequest {
 public:
  explicit SetRequest(Connection& c) : impl_(c) {}
  void smembers(const std::string& key) { req1key("SMEMBERS", key, impl_); }
  // `SADD key member`; a pair with an empty key sends SADD alone.
  void sadd(const PAIR& pair) { reqPair("SADD", pair, impl_); }
  void srem(const PAIR& pair) { reqPair("SREM", pair, impl_); }
  ResultExtractor& operator()() { return impl_(); }

 private:
  RequestImpl impl_;
};

}  // namespace cpp_redis
