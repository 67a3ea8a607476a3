/*
 * Connects the process's data layer to the test services and runs the tests' SQL through it.
 * ConnectDataLayer keeps its result in function statics, and the two SQL helpers use the same
 * DataLayer instance, so a successful connect has to come first.
 */
#include "harness/data_layer_connection.h"

#include <gtest/gtest.h>

#include "db/DataLayer.h"
#include "support/service_endpoints.h"
#include "support/temp_dir.h"
#include "vantor2/configure.h"

namespace roomtest {

bool ConnectDataLayer(std::string* error) {
  static bool connected = false;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    testsupport::ServiceEndpoints ep;
    if (!testsupport::ServiceEndpoints::Load(&ep, &failure)) {
      failure = "services not running (scripts/services start): " + failure;
    } else {
      // Declared in this block so that the directory holding the configuration file outlives the
      // Init call below.
      testsupport::TempDir dir;
      Configure cfg;
      cfg.Load(dir.Write("cfg.xml",
                         "<config><DB host=\"" + ep.mysql_host + "\" port=\"" +
                             std::to_string(ep.mysql_port) + "\" user=\"" + ep.mysql_user +
                             "\" passwd=\"" + ep.mysql_password + "\" game_db=\"" +
                             ep.mysql_database +
                             "\" play_log_db=\"vantor_play_log\" office_db=\"vantor_office\"/>"
                             "</config>"));
      connected = DataLayer::getInstance()->Init(nullptr, cfg) == 0;
      if (!connected) failure = "the data layer did not connect to " + ep.mysql_host;
    }
  }
  if (!connected && error != nullptr) *error = failure;
  return connected;
}

void DataLayerExec(const std::string& sql) {
  // Only a negative result counts as failure; 0 passes.
  EXPECT_GE(DataLayer::getInstance()->Exec(sql), 0) << sql;
}

std::string DataLayerScalar(const std::string& sql) {
  auto rows = DataLayer::getInstance()->Query(sql);
  // A null result and one without rows both give "", so a caller cannot tell them apart, nor from
  // a selected empty string.
  if (rows == nullptr || rows->RowCount() == 0) return "";
  return rows->GetItemString(0, 0);
}

}  // namespace roomtest
