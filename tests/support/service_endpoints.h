#pragma once
// Where the private MariaDB and Redis servers started by scripts/services listen.

#include <string>

namespace testsupport {

struct ServiceEndpoints {
  std::string mysql_host;
  int mysql_port = 0;
  std::string mysql_user;
  std::string mysql_password;
  std::string mysql_database;  // the game database
  std::string redis_host;
  int redis_port = 0;
  std::string redis_password;

  // Reads the endpoints file written by `scripts/services start`: the file named by
  // $VANTOR_ENDPOINTS, else the one in the default build tree. Returns false, with the
  // reason in *error, when the file is missing or incomplete.
  static bool Load(ServiceEndpoints* out, std::string* error);

  // Path of the endpoints file that Load reads.
  static std::string Path();
};

}  // namespace testsupport
