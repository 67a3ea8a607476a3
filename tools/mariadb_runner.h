#pragma once
// Runs the logger's SQL records against a MariaDB server, as the logger service would.

#include <mutex>
#include <string>

#include "vantor2/mysql_wrapper.h"

namespace standin {

class MariaDbRunner {
 public:
  // Connects to `config` (host, port, user, passwd, db). False with the MySQL error in *error.
  bool Connect(const DBConfig_type& config, std::string* error);

  // Runs one record (several statements allowed); "" on success, else the MySQL error text.
  // Safe to call from any thread.
  std::string Run(const std::string& sql);
  // The first column of the first row of a query; "" when there is none or the query failed.
  // Safe to call from any thread.
  std::string Scalar(const std::string& sql);

 private:
  std::mutex mu_;
  Database database_;
};

}  // namespace standin
