#include "vantor2/db_wrapper.h"

#include <errmsg.h>
#include <glog/logging.h>
#include <mysqld_error.h>
#include <poll.h>

#include <cctype>
#include <cerrno>

#include "vantor2/blocking_calls.h"
#include "vantor2/query_result.h"
#include "vantor2/store_watch.h"
#include "vantor2/time_tracer.h"

namespace {

const unsigned long kClientFlags = CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;

// Slow-call limits in seconds: a ping should be near-instant, a statement may take a while.
const float kPingLimit = 0.01f;
const float kStatementLimit = 1.0f;

// The text that ends a slow-call line, e.g. "[mysql_wrapper:165]Query|dml:SELECT 1".
std::string TraceText(int line, const char* operation, const char* label,
                      const std::string& value) {
  return "[mysql_wrapper:" + std::to_string(line) + "]" + operation + "|" + label + ":" + value;
}

// The link went down while the statement was on its way or running: it may have run.
bool LostDuringStatement(unsigned int error) {
  return error == CR_SERVER_LOST || error == CR_SERVER_LOST_EXTENDED ||
         error == ER_CONNECTION_KILLED;
}

// Whether a text that failed with `error` may have run without its answer: the link went down
// or timed out after the text went (the server's own errors, but the two that end the link, are
// answers; a link lost before anything was answered, the text was never written).
bool Unheard(unsigned int error, bool answered) {
  if (error == CR_SERVER_GONE_ERROR && !answered) return false;
  return error >= CR_MIN_ERROR || error == ER_CONNECTION_KILLED || error == ER_SERVER_SHUTDOWN;
}

// Whether a call that failed with `error`, the system's error being `system_error` right after
// it, gave up waiting for the server: the client library reports a read or a handshake that ran
// out its time-out as a lost link, the system's error telling the time-out apart.
bool RanOutItsTimeOut(unsigned int error, int system_error) {
  const bool link_error = error == CR_SERVER_LOST || error == CR_SERVER_GONE_ERROR ||
                          error == CR_CONN_HOST_ERROR || error == CR_CONNECTION_ERROR ||
                          error == CR_ERR_NET_READ || error == CR_ERR_NET_WRITE;
  return link_error && system_error == ETIMEDOUT;
}

// A single SELECT or SHOW changes nothing, so running it twice is harmless.
bool ReadsOnly(const std::string& sql) {
  size_t first = 0;
  while (first < sql.size() && std::isspace(static_cast<unsigned char>(sql[first]))) ++first;
  size_t last = sql.size();
  while (last > first &&
         (std::isspace(static_cast<unsigned char>(sql[last - 1])) || sql[last - 1] == ';')) {
    --last;
  }
  const std::string body = sql.substr(first, last - first);
  if (body.find(';') != std::string::npos) return false;
  std::string verb;
  for (char c : body.substr(0, body.find_first_of(" \t\r\n("))) {
    verb += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return verb == "SELECT" || verb == "SHOW";
}

}  // namespace

DBWrapper::~DBWrapper() { Disconnect(); }

bool DBWrapper::Connect(const std::string& host, const std::string& user,
                        const std::string& password, const std::string& dbname, unsigned port,
                        const std::string& unix_socket, const std::string& character,
                        const DBTimeouts& timeouts) {
  settings_ = Settings{{host, user, password, dbname, port, unix_socket, kClientFlags}, character,
                       timeouts};
  err_.clear();
  bool timed_out = false;
  return Link(&timed_out);
}

bool DBWrapper::Link(bool* timed_out) {
  // The library sets itself up on the first mysql_init, which is not safe to run on two threads
  // at once; once it is, links are made on any thread.
  static const bool library_ready = mysql_library_init(0, nullptr, nullptr) == 0;
  Close();
  *timed_out = false;
  if (!library_ready || (mysql_handle_ = mysql_init(nullptr)) == nullptr) {
    err_ = "mysql_init FAILED.";
    return false;
  }
  // The character set and autocommit are set within the log-in, so a link made again keeps
  // them without a round trip of its own.
  mysql_options(mysql_handle_, MYSQL_SET_CHARSET_NAME, settings_->character.c_str());
  mysql_options(mysql_handle_, MYSQL_INIT_COMMAND, "SET autocommit = 1");
  // Without time-outs a stalled server would hold the event loop, and every table with it, for
  // as long as it stalls.
  const DBTimeouts& timeouts = settings_->timeouts;
  if (timeouts.connect > 0) mysql_options(mysql_handle_, MYSQL_OPT_CONNECT_TIMEOUT, &timeouts.connect);
  if (timeouts.read > 0) mysql_options(mysql_handle_, MYSQL_OPT_READ_TIMEOUT, &timeouts.read);
  if (timeouts.write > 0) mysql_options(mysql_handle_, MYSQL_OPT_WRITE_TIMEOUT, &timeouts.write);
  if (vantor2::ConnectWithin(mysql_handle_, settings_->target,
                             std::chrono::seconds(timeouts.connect), timed_out)) {
    return true;
  }
  err_ = mysql_error(mysql_handle_);
  if (*timed_out) {
    err_ = "no link within the connect time-out of " + std::to_string(timeouts.connect) +
           " s: " + err_;
  }
  Close();
  return false;
}

void DBWrapper::Relink() {
  vantor2::BlockingCalls::Scope wait(vantor2::BlockingCalls::kMySql);
  bool timed_out = false;
  if (!Link(&timed_out) && timed_out) wait.TimedOut();
}

int DBWrapper::Query(const std::string& dml, QueryResult& query_result) {
  vantor2::TimeTracerV2 trace(TraceText(165, "Query", "dml", dml), kStatementLimit);
  return Run(dml, [&query_result](MYSQL_RES* res) {
    if (res == nullptr) return;
    // Descriptions of this set are appended after those of earlier sets.
    const size_t first_field = query_result.FieldCount();
    const unsigned int columns = mysql_num_fields(res);
    MYSQL_FIELD* fields = mysql_fetch_fields(res);
    for (unsigned int i = 0; i < columns; ++i) {
      DBWrapper::typeset_t field;
      field.type_ = SetFieldType(fields[i].type);
      field.length_ = static_cast<uint32_t>(fields[i].max_length);
      field.index_ = static_cast<uint32_t>(first_field + i);
      field.name_ = fields[i].name;
      query_result.AddField(std::move(field));
    }
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
      const unsigned long* lengths = mysql_fetch_lengths(res);
      DBWrapper::row_t values(columns);
      for (unsigned int i = 0; i < columns; ++i) {
        // Byte for byte in every column, so a NUL inside any value survives.
        if (row[i] != nullptr) values[i].assign(row[i], lengths[i]);
      }
      query_result.AddRow(std::move(values));
    }
  });
}

int DBWrapper::Exec(const std::string& ddl) {
  vantor2::TimeTracerV2 trace(TraceText(98, "Exec", "ddl", ddl), kStatementLimit);
  int total = 0;
  const int rc = Run(ddl, [this, &total](MYSQL_RES* res) {
    // A statement that returns rows changes none.
    if (res == nullptr) total += static_cast<int>(mysql_affected_rows(mysql_handle_));
  });
  return rc == 0 ? total : -1;
}

int32_t DBWrapper::Exec(const std::string& sql, std::list<vantor2::DB::Result>& results) {
  vantor2::TimeTracerV2 trace(TraceText(126, "Exec", "sql", sql), kStatementLimit);
  return Run(sql, [this, &results](MYSQL_RES*) {
    vantor2::DB::Result result;
    result.err_ = static_cast<int32_t>(mysql_errno(mysql_handle_));
    result.insert_id_ = static_cast<int64_t>(mysql_insert_id(mysql_handle_));
    result.affected_rows_ = static_cast<int64_t>(mysql_affected_rows(mysql_handle_));
    results.push_back(result);
  });
}

int DBWrapper::Run(const std::string& sql, const std::function<void(MYSQL_RES*)>& on_result) {
  err_.clear();
  unanswered_ = false;
  if (!settings_) {
    err_ = "SQL:=" + sql + ", not connected";
    return -1;
  }
  // A server found away is not waited for again: the watch says when it answers.
  if (watch_ != nullptr && !watch_->Up()) {
    err_ = "SQL:=" + sql + ", not sent: the database is away (" +
           vantor2::ToString(watch_->state()) + ")";
    return -1;
  }
  // A link the server closed while we were idle, or that a lost answer closed, is made again
  // before the text goes, so that the text is never sent into a dead link, where its outcome
  // would be unknown; a text that cannot be sent fails before anything leaves.
  auto linked = [this, &sql] {
    if (!Linked() || ClosedWhileIdle()) Relink();
    if (Linked()) return true;
    err_ = "SQL:=" + sql + ", not connected: " + err_;
    ReportAway();
    return false;
  };
  if (!linked()) return -1;
  bool answered = false;
  bool timed_out = false;
  if (Send(sql, on_result, &answered, &timed_out) == 0) return 0;
  const unsigned int error = mysql_errno(mysql_handle_);
  // Once part of the text answered, some of it ran; a text the server may have run is only
  // sent again when running it twice changes nothing, and none that ran out its time-out.
  const bool never_ran = error == CR_SERVER_GONE_ERROR && !answered;
  if (timed_out || answered || !(never_ran || (LostDuringStatement(error) && ReadsOnly(sql)))) {
    unanswered_ = Unheard(error, answered);
    EndBrokenTransaction();
    if (timed_out) ReportAway();
    return -1;
  }
  LOG(WARNING) << "mysql link lost (" << err_ << "), reconnecting and sending once more";
  const std::string lost = err_;
  if (!linked()) {
    // A read that was lost on the way ran at most as a read.
    err_ = lost;
    return -1;
  }
  err_.clear();
  if (Send(sql, on_result, &answered, &timed_out) == 0) return 0;
  unanswered_ = Unheard(mysql_errno(mysql_handle_), answered);
  EndBrokenTransaction();
  if (timed_out) ReportAway();
  return -1;
}

void DBWrapper::ReportAway() {
  if (watch_ != nullptr) watch_->Lost(err_);
}

void DBWrapper::EndBrokenTransaction() {
  // A text that opened a transaction and failed before its COMMIT must not leave it open for
  // the next text to commit by accident. The error of the text is what the caller sees. A link
  // that is gone took its transaction with it: the server rolls it back.
  if (!Linked() || (mysql_handle_->server_status & SERVER_STATUS_IN_TRANS) == 0) return;
  vantor2::BlockingCalls::Scope wait(vantor2::BlockingCalls::kMySql);
  mysql_rollback(mysql_handle_);
}

int DBWrapper::Send(const std::string& sql, const std::function<void(MYSQL_RES*)>& on_result,
                    bool* answered, bool* timed_out) {
  vantor2::BlockingCalls::Scope wait(vantor2::BlockingCalls::kMySql);
  // Read right after the call that failed, before anything else can change it.
  auto fail = [this, &sql, &wait, timed_out] {
    *timed_out = RanOutItsTimeOut(mysql_errno(mysql_handle_), errno);
    if (*timed_out) wait.TimedOut();
    SetError(sql);
    return -1;
  };
  *timed_out = false;
  errno = 0;
  if (mysql_real_query(mysql_handle_, sql.data(), sql.size()) != 0) return fail();
  int status = 0;
  do {
    errno = 0;
    MYSQL_RES* res = mysql_store_result(mysql_handle_);
    // The rows were announced but could not be read.
    if (res == nullptr && mysql_field_count(mysql_handle_) != 0) return fail();
    *answered = true;
    on_result(res);
    if (res != nullptr) mysql_free_result(res);
    errno = 0;
    status = mysql_next_result(mysql_handle_);
  } while (status == 0);
  // A positive status is a later statement of the text failing; the library has then
  // ended the text, so the connection is ready for the next one.
  if (status > 0) return fail();
  return 0;
}

bool DBWrapper::ClosedWhileIdle() const {
  const my_socket fd = mysql_get_socket(mysql_handle_);
  if (fd == MARIADB_INVALID_SOCKET) return false;  // the library reconnects a closed link itself
  // Between texts the server sends nothing, so anything readable is its goodbye: an error
  // packet or the end of the stream.
  pollfd link{static_cast<int>(fd), POLLIN, 0};
  return poll(&link, 1, 0) > 0;
}

bool DBWrapper::Linked() const {
  return mysql_handle_ != nullptr && mysql_get_socket(mysql_handle_) != MARIADB_INVALID_SOCKET;
}

void DBWrapper::SetError(const std::string& sql) {
  err_ = "SQL:=" + sql + ", " + mysql_error(mysql_handle_);
}

void DBWrapper::Ping() {
  if (!settings_) return;
  if (!Linked()) {
    Relink();
    return;
  }
  vantor2::TimeTracerV2 trace(TraceText(296, "Ping", "err", "0"), kPingLimit);
  vantor2::BlockingCalls::Scope wait(vantor2::BlockingCalls::kMySql);
  errno = 0;
  if (mysql_ping(mysql_handle_) != 0 && RanOutItsTimeOut(mysql_errno(mysql_handle_), errno)) {
    wait.TimedOut();
  }
}

DBWrapper::filedtype_t DBWrapper::SetFieldType(enum_field_types fieldtype) {
  switch (fieldtype) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return DEC;
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_ENUM:
      return INT;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return DOUBLE;
    case MYSQL_TYPE_NULL:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_GEOMETRY:
      return CHAR;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_TIME:
      return DATETIME;
    case MYSQL_TYPE_BLOB:
      return BIN;
    default:
      return UNKNOWN;
  }
}

unsigned long DBWrapper::RealEscapeString(char* to, const char* from, unsigned long length) {
  if (mysql_handle_ == nullptr) return static_cast<unsigned long>(-1);
  return mysql_real_escape_string(mysql_handle_, to, from, length);
}

void DBWrapper::Disconnect() {
  settings_.reset();
  Close();
}

void DBWrapper::Close() {
  if (mysql_handle_ != nullptr) {
    mysql_close(mysql_handle_);
    mysql_handle_ = nullptr;
  }
}
