#include "vantor2/db_wrapper.h"

#include <glog/logging.h>

#include <mutex>

#include "vantor2/query_result.h"
#include "vantor2/time_tracer.h"

namespace {

// mysql_init and mysql_real_connect are not safe to run concurrently on first use.
std::mutex mysq_init_mutex;

const unsigned long kClientFlags = CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;

// Slow-call limits in seconds: a ping should be near-instant, a statement may take a while.
const float kPingLimit = 0.01f;
const float kStatementLimit = 1.0f;

// The text that ends a slow-call line, e.g. "[mysql_wrapper:165]Query|dml:SELECT 1".
std::string TraceText(int line, const char* operation, const char* label,
                      const std::string& value) {
  return "[mysql_wrapper:" + std::to_string(line) + "]" + operation + "|" + label + ":" + value;
}

}  // namespace

DBWrapper::~DBWrapper() { Disconnect(); }

bool DBWrapper::Connect(const std::string& host, const std::string& user,
                        const std::string& password, const std::string& dbname, unsigned port,
                        const std::string& unix_socket, const std::string& character) {
  std::lock_guard<std::mutex> lock(mysq_init_mutex);
  Disconnect();
  mysql_handle_ = mysql_init(nullptr);
  if (mysql_handle_ == nullptr) {
    err_ = "mysql_init FAILED.";
    return false;
  }
  my_bool reconnect = 1;
  mysql_options(mysql_handle_, MYSQL_OPT_RECONNECT, &reconnect);
  // An option rather than mysql_set_character_set: the automatic reconnection replays
  // options, so a reconnected link keeps the character set.
  mysql_options(mysql_handle_, MYSQL_SET_CHARSET_NAME, character.c_str());
  err_.clear();
  if (mysql_real_connect(mysql_handle_, host.c_str(), user.c_str(), password.c_str(),
                         dbname.c_str(), port, unix_socket.empty() ? nullptr : unix_socket.c_str(),
                         kClientFlags) == nullptr) {
    err_ = mysql_error(mysql_handle_);
    return false;
  }
  mysql_options(mysql_handle_, MYSQL_OPT_RECONNECT, &reconnect);
  my_bool reconnect_flag = 0;
  mysql_get_option(mysql_handle_, MYSQL_OPT_RECONNECT, &reconnect_flag);
  LOG(INFO) << "mysql_handle_ reconnect:" << static_cast<int>(reconnect_flag);
  mysql_autocommit(mysql_handle_, 1);
  return true;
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
  Ping();
  err_.clear();
  if (mysql_handle_ == nullptr) {
    err_ = "SQL:=" + sql + ", not connected";
    return -1;
  }
  if (mysql_real_query(mysql_handle_, sql.data(), sql.size()) != 0) {
    SetError(sql);
    return -1;
  }
  int status = 0;
  do {
    MYSQL_RES* res = mysql_store_result(mysql_handle_);
    if (res == nullptr && mysql_field_count(mysql_handle_) != 0) {
      SetError(sql);  // the rows were announced but could not be read
      return -1;
    }
    on_result(res);
    if (res != nullptr) mysql_free_result(res);
    status = mysql_next_result(mysql_handle_);
  } while (status == 0);
  // A positive status is a later statement of the text failing; the library has then
  // ended the text, so the connection is ready for the next one.
  if (status > 0) {
    SetError(sql);
    return -1;
  }
  return 0;
}

void DBWrapper::SetError(const std::string& sql) {
  err_ = "SQL:=" + sql + ", " + mysql_error(mysql_handle_);
}

void DBWrapper::Ping() {
  vantor2::TimeTracerV2 trace(TraceText(296, "Ping", "err", "0"), kPingLimit);
  if (mysql_handle_ != nullptr) mysql_ping(mysql_handle_);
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
  if (mysql_handle_ != nullptr) {
    mysql_close(mysql_handle_);
    mysql_handle_ = nullptr;
  }
}
