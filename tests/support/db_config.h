#pragma once
// The wrapper's connection settings for the test game database.

#include "support/service_endpoints.h"
#include "vantor2/mysql_wrapper.h"

namespace testsupport {

// Settings that connect a `Database` (or anything taking `DBConfig_type`) to the game
// database the endpoints name.
inline DBConfig_type GameDbConfig(const ServiceEndpoints& endpoints) {
  DBConfig_type config;
  config.host = endpoints.mysql_host;
  config.port = std::to_string(endpoints.mysql_port);
  config.user = endpoints.mysql_user;
  config.passwd = endpoints.mysql_password;
  config.db = endpoints.mysql_database;
  return config;
}

}  // namespace testsupport
