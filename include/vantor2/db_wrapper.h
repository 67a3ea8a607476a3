#pragma once
// One MySQL connection: automatic reconnection, multi-statement texts, slow-call traces and
// the text of the last error.
//
// No ping goes before a statement: a link the server closed while it was idle is seen
// locally (its socket is readable) and mended before the text is sent; a link lost on the
// way is found by the failing statement, which is sent once more after reconnecting only
// when that is safe: when the text never reached the server, or when it is a single SELECT
// or SHOW. A statement that may have changed something is never sent twice; it fails, and
// its caller decides, told by Unanswered whether the server answered the failure or the text
// may have run unheard. A failed text that opened a transaction has it rolled back.
//
// Every wait is bounded: reading an answer and writing a text each give up after the
// connection's time-outs (the client library applies a read time-out once per read, not
// several times), so a stalled server holds a caller for about one read time-out per round
// trip; the link is then closed and the next text makes it again. Making a link (the connect,
// the handshake, the log-in) gives up once the connect time-out has passed in all, wherever it
// stands: the client library's own reconnection would wait out a time-out for each step of it,
// and try twice. A text that ran out its time-out is never sent again: the server that did not
// answer it would hold the caller as long again.
//
// A connection watched by a StoreWatch (the event loop's) holds its caller for one such wait
// in a whole stall: a text that runs out its time-out, or a link that cannot be made, tells the
// watch the server is away, and from then on every text fails at once, sending nothing, until
// the watch has seen the server answer again.

#include <mysql.h>

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "vantor2/mysql_link.h"

class QueryResult;
namespace vantor2 {
class StoreWatch;
}

// Time limits of one connection, in seconds; 0 keeps the client library's own (no limit on
// reads and writes).
struct DBTimeouts {
  unsigned connect = 0;
  unsigned read = 0;
  unsigned write = 0;
};

namespace vantor2 {
namespace DB {

// The outcome of one statement of a multi-statement text.
struct Result {
  int32_t err_ = 0;  // the client library's error number
  int64_t insert_id_ = 0;
  int64_t affected_rows_ = 0;
};

}  // namespace DB
}  // namespace vantor2

class DBWrapper {
 public:
  // Column kinds; only BIN changes how a value is read.
  enum filedtype_t { CHAR = 1, INT = 2, DATETIME = 3, DOUBLE = 4, DEC = 5, UNKNOWN = 6, BIN = 7 };

  // One column description of a result.
  struct typeset_t {
    filedtype_t type_ = UNKNOWN;
    uint32_t length_ = 0;  // the column's maximum width as the server reports it
    uint32_t index_ = 0;   // position in the result's description list
    std::string name_;
  };
  using field_t = std::vector<typeset_t>;
  using row_t = std::vector<std::string>;

  DBWrapper() = default;
  virtual ~DBWrapper();  // closes the connection
  DBWrapper(const DBWrapper&) = delete;
  DBWrapper& operator=(const DBWrapper&) = delete;

  // Connects with several statements per text and several result sets, autocommit,
  // `character` as the connection's character set and `timeouts`, all kept by every link made
  // again (see above); the link is made again by the next text that finds it lost, after a
  // failed Connect too. An empty `unix_socket` means TCP. False with What() set on failure.
  bool Connect(const std::string& host, const std::string& user, const std::string& password,
               const std::string& dbname, unsigned port, const std::string& unix_socket,
               const std::string& character, const DBTimeouts& timeouts = DBTimeouts());

  // Runs `dml` and appends the rows of every result set to `query_result`. 0, or -1 when
  // any statement of the text failed (What() then holds "SQL:=", the text, ", " and the
  // client library's message; `query_result` may hold the rows read before the failure).
  int Query(const std::string& dml, QueryResult& query_result);

  // Runs `ddl`; the changed-row count summed over its statements, or -1 as for Query.
  int Exec(const std::string& ddl);

  // Runs `sql` and appends one Result per statement to `results`. 0, or -1 as for Query.
  int32_t Exec(const std::string& sql, std::list<vantor2::DB::Result>& results);

  // Checks the link with one round trip, or makes it again when it has none (within the
  // connect time-out); nothing before Connect.
  void Ping();

  // The text of the last error; empty after a successful Connect, Query or Exec.
  const std::string& What() const { return err_; }

  // Whether the last failed Query or Exec ended without the server's answer after its text may
  // have reached the server (the link lost on the way, a time-out): any part of it may have run,
  // commits included. False after a success, and after a failure the server answered (an error
  // of one of the statements: what came before it ran, nothing after) or that happened before
  // anything was sent.
  bool Unanswered() const { return unanswered_; }

  // The column kind of a MySQL field type.
  static filedtype_t SetFieldType(enum_field_types fieldtype);

  // mysql_real_escape_string on this connection: writes at most 2 * length + 1 bytes to
  // `to` and returns the escaped length; (unsigned long)-1 without a connection.
  unsigned long RealEscapeString(char* to, const char* from, unsigned long length);

  // Closes the connection; no text makes it again before the next Connect.
  void Disconnect();

  // From now on texts go only while `watch` (not owned; null: none) says the server is up, and
  // a wait that runs out its time-out or a link that cannot be made is reported to it. The
  // watch must outlive the connection or be replaced first.
  void SetWatch(vantor2::StoreWatch* watch) { watch_ = watch; }

 private:
  // Sends `sql` as Send does, mending the link first when it was closed while idle and
  // retrying once after a lost link when that is safe (see above). 0, or -1 with err_ set.
  int Run(const std::string& sql, const std::function<void(MYSQL_RES*)>& on_result);
  // Sends `sql`, then hands every result of the text to `on_result` in order (a null result
  // set for a statement without rows) and drains the connection. 0, or -1 with err_ set;
  // *answered tells whether any result was handed on, *timed_out whether the failure was a wait
  // that ran out its time-out.
  int Send(const std::string& sql, const std::function<void(MYSQL_RES*)>& on_result, bool* answered,
           bool* timed_out);
  // Rolls back the transaction a failed text left open, if any.
  void EndBrokenTransaction();
  // Whether the server closed the link since the last text (its socket has something to
  // read); no round trip.
  bool ClosedWhileIdle() const;
  // Whether the handle has an open link (the client library closes it after a lost link or a
  // time-out, and opens a new one only when asked to send).
  bool Linked() const;
  void SetError(const std::string& sql);
  // Tells the watch, when there is one, that the server is away for the reason in err_.
  void ReportAway();
  // Replaces the handle by a new one linked with settings_, within the connect time-out. True
  // when linked; false with err_ set and no handle, *timed_out telling whether the time-out ran
  // out.
  bool Link(bool* timed_out);
  // Closes the handle, if any.
  void Close();
  // Link, as one wait of the event loop's when made there (counted as timed out when it was).
  void Relink();

  // What Connect was given, for every link made again; none before Connect.
  struct Settings {
    vantor2::LinkTarget target;
    std::string character;
    DBTimeouts timeouts;
  };
  std::optional<Settings> settings_;
  MYSQL* mysql_handle_ = nullptr;
  vantor2::StoreWatch* watch_ = nullptr;
  std::string err_;
  bool unanswered_ = false;
};
