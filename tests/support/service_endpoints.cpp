/*
 * Finds a text file of KEY=value lines and turns it into a ServiceEndpoints. Load asks Path for
 * the file, gathers its lines in a map and fills *out only once every required key was found, so a
 * failed Load leaves *out as it was.
 */
#include "support/service_endpoints.h"

#include <cstdlib>
#include <fstream>
#include <map>

namespace testsupport {

std::string ServiceEndpoints::Path() {
  const char* env = std::getenv("VANTOR_ENDPOINTS");
  if (env != nullptr && *env != '\0') return env;
  return VANTOR_DEFAULT_ENDPOINTS;
}

bool ServiceEndpoints::Load(ServiceEndpoints* out, std::string* error) {
  const std::string path = Path();
  std::ifstream in(path);
  if (!in) {
    *error = "no endpoints file at " + path + " (run scripts/services start)";
    return false;
  }
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The split is at the first '=', so "MYSQL_PASSWORD=a=b" gives the value "a=b"; a key given
    // twice keeps its last value.
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  const char* required[] = {"MYSQL_HOST",     "MYSQL_PORT", "MYSQL_USER", "MYSQL_PASSWORD",
                            "MYSQL_DATABASE", "REDIS_HOST", "REDIS_PORT", "REDIS_PASSWORD"};
  for (const char* key : required) {
    // Only the key must be there: "REDIS_PASSWORD=" passes with an empty value.
    if (values.count(key) == 0) {
      *error = std::string("endpoints file ") + path + " lacks " + key;
      return false;
    }
  }
  out->mysql_host = values["MYSQL_HOST"];
  out->mysql_port = std::atoi(values["MYSQL_PORT"].c_str());
  out->mysql_user = values["MYSQL_USER"];
  out->mysql_password = values["MYSQL_PASSWORD"];
  out->mysql_database = values["MYSQL_DATABASE"];
  out->redis_host = values["REDIS_HOST"];
  out->redis_port = std::atoi(values["REDIS_PORT"].c_str());
  out->redis_password = values["REDIS_PASSWORD"];
  return true;
}

}  // namespace testsupport
