/*
 * Guards one database connection with a mutex, held for a whole call including the reading of its
 * error or result.
 */
#include "tools/mariadb_runner.h"

#include <memory>

namespace standin {

bool MariaDbRunner::Connect(const DBConfig_type& config, std::string* error) {
  std::lock_guard<std::mutex> lock(mu_);
  if (database_.Connect(config)) return true;
  *error = database_.GetLastError();
  return false;
}

std::string MariaDbRunner::Run(const std::string& sql) {
  std::lock_guard<std::mutex> lock(mu_);
  if (database_.PExecute_(sql) >= 0) return "";
  const std::string& error = database_.GetLastError();
  // An empty error text is replaced, because callers take "" as success.
  return error.empty() ? "statement failed" : error;
}

std::string MariaDbRunner::Scalar(const std::string& sql) {
  std::lock_guard<std::mutex> lock(mu_);
  // The unique_ptr frees the result on each return path.
  std::unique_ptr<IQueryResult> rows(database_.PQuery(sql));
  if (rows == nullptr || rows->RowCount() == 0) return "";
  return rows->GetItemString(0, 0u);
}

}  // namespace standin
