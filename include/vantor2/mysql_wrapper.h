#pragma once
// The MySQL facade of the server: connects from the DB settings, formats SQL printf-style
// and hands query results to the caller.

#include <cstdarg>
#include <cstdint>
#include <list>
#include <string>

#include "vantor2/db_wrapper.h"
#include "vantor2/query_result.h"

// The MySQL settings; every field but the time-outs is text.
struct DBConfig_type {
  std::string host;
  std::string port;  // decimal; empty lets the client library use its default port
  std::string user;
  std::string passwd;
  std::string db;      // the default database
  std::string log_db;  // not used to connect
  // Seconds to make a link (the connect, the handshake and the log-in in all), to wait for an
  // answer, to hand a text over: short, as a stalled server holds the event loop that long
  // (once: see DBWrapper's watch); the application configuration may change them.
  DBTimeouts timeouts{2, 2, 2};
};

// One row of the `memcachecfg` table.
struct MemcacheConfig {
  std::string host;
  std::string port;
  std::string key;
  int hashindex = 0;
};

class Database {
 public:
  static constexpr size_t MAX_QUERY_LEN = 12288;  // the statement buffer, closing NUL included

  Database() = default;
  ~Database();  // closes the connection
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Replaces any connection by a new one to config's host, port, user, password and
  // database, in utf8. True when connected; afterwards GetLastError can always be asked.
  bool Connect(const DBConfig_type& config);

  // Runs `sql`; a new result owned by the caller (RowCount 0 when the text yields no
  // rows), or null when the text failed or there is no connection.
  IQueryResult* PQuery(const std::string& sql);

  // Formats printf-style, then runs the text as above. A text longer than
  // MAX_QUERY_LEN - 1 is refused (null, with an ERROR line), never run cut short.
  IQueryResult* PQuery(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Runs a statement; the changed rows summed over its statements, or -1 when it failed
  // or there is no connection.
  int32_t PExecute_(const std::string& strSQL);

  // The printf-style form of PExecute_; -1 when the formatting fails or the text is too
  // long (refused with an ERROR line).
  int32_t PExecute(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The error text of the last Connect, query or statement; empty after a success.
  const std::string& GetLastError() const;
  // Whether the last failed query or statement may have run without its answer reaching us
  // (DBWrapper::Unanswered); false after a success and without a connection.
  bool Unanswered() const;

  // Closes and frees the connection.
  void Disconnect();

  // DBWrapper::SetWatch for this connection and every one Connect makes from now on.
  void SetWatch(vantor2::StoreWatch* watch);

  // The client library's escaping on this connection (see DBWrapper::RealEscapeString).
  unsigned long RealEscapeString(char* to, const char* from, unsigned long length);

  // Runs a multi-statement text and reports each statement in `results`; 0 or -1.
  int32_t Exec(const std::string& sql, std::list<vantor2::DB::Result>& results);

 private:
  // Formats into sql_buffer_; false, with an ERROR line naming `caller`, when the
  // formatting fails or the text does not fit.
  bool Format(const char* caller, const char* format, va_list args);

  DBWrapper* mysql_connector_ = nullptr;
  vantor2::StoreWatch* watch_ = nullptr;
  char sql_buffer_[MAX_QUERY_LEN];
};
