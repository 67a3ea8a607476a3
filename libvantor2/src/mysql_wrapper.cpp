/*
 * Owns one DBWrapper and passes SQL to it, either as given or formatted printf-style into a buffer
 * shared by all formatted calls, so one object must not format on two threads at once. Without a
 * connector, statements fail with null or -1.
 */
#include "vantor2/mysql_wrapper.h"

#include <glog/logging.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// How much of a refused statement its log line shows.
const size_t kRefusedTextShown = 256;

}  // namespace

Database::~Database() { Disconnect(); }

bool Database::Connect(const DBConfig_type& config) {
  Disconnect();
  try {
    // Kept even when the link fails: it holds the settings, so a later statement can try to link
    // again.
    mysql_connector_ = new DBWrapper();
    mysql_connector_->SetWatch(watch_);
    const unsigned port = static_cast<unsigned>(std::strtol(config.port.c_str(), nullptr, 10));
    // utf8mb4, as the tables are: the three-byte utf8 refuses emoji in names, remarks and chat.
    return mysql_connector_->Connect(config.host, config.user, config.passwd, config.db, port, "",
                                     "utf8mb4", config.timeouts);
  } catch (...) {
    return false;
  }
}

IQueryResult* Database::PQuery(const std::string& sql) {
  if (mysql_connector_ == nullptr) return nullptr;
  std::unique_ptr<QueryResult> result(new QueryResult());
  if (mysql_connector_->Query(sql, *result) != 0) return nullptr;
  // The caller owns the result; null means failure, whereas a query without rows still returns an
  // object.
  return result.release();
}

// A plain literal selects this overload, so a percent sign meant as text must be doubled; a
// std::string is sent unformatted.
IQueryResult* Database::PQuery(const char* format, ...) {
  if (mysql_connector_ == nullptr) return nullptr;
  va_list args;
  va_start(args, format);
  const bool formatted = Format("PQuery", format, args);
  va_end(args);
  return formatted ? PQuery(std::string(sql_buffer_)) : nullptr;
}

int32_t Database::PExecute_(const std::string& strSQL) {
  if (mysql_connector_ == nullptr) return -1;
  // Returns the total of affected rows, so 0 is a success and -1 a failure.
  return mysql_connector_->Exec(strSQL);
}

int32_t Database::PExecute(const char* format, ...) {
  if (mysql_connector_ == nullptr) return -1;
  va_list args;
  va_start(args, format);
  const bool formatted = Format("PExecute", format, args);
  va_end(args);
  return formatted ? PExecute_(std::string(sql_buffer_)) : -1;
}

bool Database::Format(const char* caller, const char* format, va_list args) {
  const int length = std::vsnprintf(sql_buffer_, sizeof(sql_buffer_), format, args);
  if (length < 0) {
    LOG(ERROR) << caller << " FAILED. format:=" << format;
    return false;
  }
  // A statement cut short could do something else than asked (a WHERE clause lost), so
  // one that does not fit is not run at all.
  if (static_cast<size_t>(length) >= sizeof(sql_buffer_)) {
    LOG(ERROR) << caller << " FAILED. statement too long, length:=" << length
               << ", max:=" << sizeof(sql_buffer_) - 1
               << ", sql:=" << std::string(sql_buffer_, kRefusedTextShown);
    return false;
  }
  return true;
}

const std::string& Database::GetLastError() const {
  // Static because a reference is returned and must outlive the call.
  static const std::string kNoConnector;
  return mysql_connector_ != nullptr ? mysql_connector_->What() : kNoConnector;
}

bool Database::Unanswered() const {
  return mysql_connector_ != nullptr && mysql_connector_->Unanswered();
}

void Database::SetWatch(vantor2::StoreWatch* watch) {
  // Remembered so that connectors made by later Connect calls get it too.
  watch_ = watch;
  if (mysql_connector_ != nullptr) mysql_connector_->SetWatch(watch);
}

void Database::Disconnect() {
  delete mysql_connector_;
  // Nulled so that a repeated Disconnect, or the destructor after it, deletes nothing twice.
  mysql_connector_ = nullptr;
}

unsigned long Database::RealEscapeString(char* to, const char* from, unsigned long length) {
  // This is the largest unsigned long, so check for it before using the result as a length.
  if (mysql_connector_ == nullptr) return static_cast<unsigned long>(-1);
  return mysql_connector_->RealEscapeString(to, from, length);
}

int32_t Database::Exec(const std::string& sql, std::list<vantor2::DB::Result>& results) {
  if (mysql_connector_ == nullptr) return -1;
  // Results are appended as statements answer, so a failure midway leaves the earlier ones in the
  // list.
  return mysql_connector_->Exec(sql, results);
}
