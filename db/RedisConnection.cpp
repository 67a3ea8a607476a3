/*
 * Runs Redis commands over one TCP socket and turns the replies into Result records. request
 * writes encoded bytes and then calls reply until no reply is pending; reply feeds the socket's
 * bytes to the hiredis reader, and Convert copies each parsed reply into result_, which the
 * extractor points at and the next request overwrites. A failed write or read ends in ConnectTo,
 * whose reconnect completes only while the io_service runs. Between StartAccumulation and
 * FlushAccumulation requests are only collected.
 */
#include <glog/logging.h>
#include <hiredis/hiredis.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <cstdlib>

#include "db/RedisRequestor.h"

namespace cpp_redis {
namespace {

// Integers become decimal text, so callers see each element of an array as bytes: 42 arrives as
// the two characters 4 and 2.
BYTES ElementBytes(const redisReply* element) {
  switch (element->type) {
    case REDIS_REPLY_NIL:
      return NIL();
    case REDIS_REPLY_INTEGER: {
      const std::string text = std::to_string(element->integer);
      return BYTES(text.begin(), text.end());
    }
    default:
      return BYTES(element->str, element->str + element->len);
  }
}

// Moves a parsed reply into `result`.
void Convert(const redisReply* reply, Result& result) {
  result.Clear();
  switch (reply->type) {
    case REDIS_REPLY_INTEGER:
      result.resultCode_ = kInteger;
      result.intResults_.push_back(reply->integer);
      break;
    case REDIS_REPLY_STATUS:
      result.resultCode_ = kStatus;
      result.status_.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_ERROR:
      result.resultCode_ = kError;
      result.err_.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_ARRAY:
      // The code stays kData from Clear. An empty array leaves results_ empty, while a nil reply
      // below gives one element equal to NIL().
      for (size_t i = 0; i < reply->elements; ++i) {
        result.results_.push_back(ElementBytes(reply->element[i]));
      }
      break;
    default:  // a bulk string or nil
      result.results_.push_back(ElementBytes(reply));
      break;
  }
}

void Fail(Result& result, int code, const std::string& why) {
  result.Clear();
  result.resultCode_ = code;
  result.err_ = why;
}

}  // namespace

Connection::Connection(boost::asio::io_service& io, std::string host, std::string port,
                       std::string password)
    : host_(std::move(host)),
      port_(std::move(port)),
      password_(std::move(password)),
      io_service_(io),
      reader_(redisReaderCreate()) {}

Connection::~Connection() {
  if (socket_) {
    boost::system::error_code ignored;
    socket_->close(ignored);
  }
  redisReaderFree(reader_);
}

bool Connection::Connect() {
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(host_, ec);
  if (ec) return false;
  auto socket = std::make_unique<boost::asio::ip::tcp::socket>(io_service_);
  socket->connect({address, static_cast<unsigned short>(std::atoi(port_.c_str()))}, ec);
  if (ec) return false;
  // The member is replaced only once the new link stands, so a failed Connect keeps the previous
  // socket.
  socket_ = std::move(socket);
  // A fresh link carries no half-read reply of the old one.
  redisReaderFree(reader_);
  reader_ = redisReaderCreate();
  return Authenticate();
}

bool Connection::Authenticate() {
  if (password_.empty()) return true;
  ResultExtractor extractor;
  request(Encode("AUTH", {BYTES(password_.begin(), password_.end())}), extractor);
  return extractor.getResults()->resultCode_ == kStatus;
}

void Connection::ConnectTo() {
  // One reconnect at a time: starting another would close the socket on which the first is still
  // waiting.
  if (has_connect_request_) return;
  has_connect_request_ = true;
  if (socket_) {
    boost::system::error_code ignored;
    socket_->close(ignored);
  }
  socket_ = std::make_unique<boost::asio::ip::tcp::socket>(io_service_);
  redisReaderFree(reader_);
  reader_ = redisReaderCreate();
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(host_, ec);
  if (ec) {
    has_connect_request_ = false;
    LOG(ERROR) << "(ERROR) ConnectTo|invalid address, host:=" << host_;
    return;
  }
  const boost::asio::ip::tcp::endpoint peer(address,
                                            static_cast<unsigned short>(std::atoi(port_.c_str())));
  socket_->async_connect(peer,
                         [this](const boost::system::error_code& error) { OnConnect(error); });
}

void Connection::OnConnect(const boost::system::error_code& error) {
  // Cleared before the retry, or ConnectTo would return at once and no further attempt would be
  // made.
  has_connect_request_ = false;
  if (error) {
    ConnectTo();
    return;
  }
  if (!Authenticate()) LOG(ERROR) << "(ERROR) OnConnect|AUTH FAILED, host:=" << host_;
}

void Connection::request(const BYTES& bytes, ResultExtractor& extractor, bool fromAccumulation) {
  if (isAccumulation_) {
    accumulator_.insert(accumulator_.end(), bytes.begin(), bytes.end());
    ++accumulated_requests_;
    return;
  }
  boost::system::error_code ec;
  if (socket_ && socket_->is_open()) {
    boost::asio::write(*socket_, boost::asio::buffer(bytes), ec);
  } else {
    ec = boost::asio::error::not_connected;
  }
  if (ec) {
    ConnectTo();
    Fail(result_, kWriteFailed, ec.message());
    extractor.extract(&result_);
    return;
  }
  // A single request has one reply to come; FlushAccumulation has already set the count for its
  // batch. With three requests collected, the count goes 3, 2, 1, 0 and isAlive_ turns false at
  // the third reply.
  if (!fromAccumulation) pending_replies_ = 1;
  do {
    if (!reply() && fromAccumulation) break;
    extractor.extract(&result_);
  } while (isAlive_);
}

void Connection::StartAccumulation() { isAccumulation_ = true; }

void Connection::FlushAccumulation(ResultExtractor& extractor) {
  // Must be off before request is called, or the batch would be collected again instead of sent.
  isAccumulation_ = false;
  if (accumulated_requests_ == 0) return;
  BYTES bytes;
  bytes.swap(accumulator_);
  pending_replies_ = accumulated_requests_;
  accumulated_requests_ = 0;
  request(bytes, extractor, true);
}

bool Connection::reply() {
  void* parsed = nullptr;
  char buffer[16384];
  while (true) {
    // The reader is asked before the socket, since one earlier read may have brought several
    // replies; reading first could block although the next reply is already here.
    if (redisReaderGetReply(reader_, &parsed) != REDIS_OK) {
      Fail(result_, kReadFailed, reader_->errstr);
      break;
    }
    if (parsed != nullptr) {
      Convert(static_cast<redisReply*>(parsed), result_);
      freeReplyObject(parsed);
      if (pending_replies_ > 0) --pending_replies_;
      isAlive_ = pending_replies_ > 0;
      return true;
    }
    boost::system::error_code ec;
    const size_t n = socket_->read_some(boost::asio::buffer(buffer), ec);
    if (ec) {
      Fail(result_, kReadFailed, ec.message());
      break;
    }
    redisReaderFeed(reader_, buffer, n);
  }
  // The link's state is unknown after a failed read: drop it and connect again.
  pending_replies_ = 0;
  isAlive_ = false;
  ConnectTo();
  return false;
}

}  // namespace cpp_redis
