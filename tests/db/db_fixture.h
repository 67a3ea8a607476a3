#pragma once
// A data layer connected to a private database of the real MariaDB, created for the test
// and dropped after it; template tables and procedures of the game database can be copied into
// it.

#include <unistd.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "db/DataLayerImpl.h"
#include "support/procedure_copy.h"
#include "support/service_test.h"
#include "support/temp_dir.h"
#include "vantor2/configure.h"

namespace dbtest {

using Settings = std::map<std::string, std::string>;

// The application configuration with one "DB" element of `settings` (an empty value
// leaves the attribute out).
inline std::unique_ptr<Configure> AppCfg(const testsupport::TempDir& dir,
                                         const Settings& settings) {
  std::string attrs;
  for (const auto& [name, value] : settings) {
    if (!value.empty()) attrs += " " + name + "=\"" + value + "\"";
  }
  auto cfg = std::make_unique<Configure>();
  cfg->Load(dir.Write("cfg.xml", "<config><DB" + attrs + "/></config>"));
  return cfg;
}

class PrivateDbTest : public testsupport::MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    db_ = "dltest" + std::to_string(getpid());
    // Whatever a killed process of the same id left (ids are given again) goes first.
    ASSERT_EQ("", ExecSql("DROP DATABASE IF EXISTS " + db_ + "; DROP DATABASE IF EXISTS " + db_ +
                          "_props0; CREATE DATABASE " + db_ + " CHARACTER SET utf8mb4"));
  }

  void TearDown() override {
    if (db_.empty()) return;
    ExecSql("DROP DATABASE IF EXISTS " + db_ + "; DROP DATABASE IF EXISTS " + db_ + "_props0");
  }

  // "DB" settings that reach the private database, play-log and office databases included.
  Settings DbSettings() const {
    return {{"host", endpoints().mysql_host},
            {"port", std::to_string(endpoints().mysql_port)},
            {"user", endpoints().mysql_user},
            {"passwd", endpoints().mysql_password},
            {"game_db", db_},
            {"play_log_db", "vantor_play_log"},
            {"office_db", "vantor_office"}};
  }

  // Connects `layer_` with DbSettings() overridden by `changes`.
  void InitLayer(const Settings& changes = {}) {
    Settings settings = DbSettings();
    for (const auto& [k, v] : changes) settings[k] = v;
    ASSERT_EQ(0, layer_.Init(nullptr, *AppCfg(dir_, settings)));
  }

  // Copies the named tables' structure from `from` into `into`.
  void CloneTables(const std::string& into, const std::string& from,
                   std::initializer_list<const char*> tables) {
    for (const char* t : tables) {
      ASSERT_EQ("",
                ExecSql("CREATE TABLE `" + into + "`.`" + t + "` LIKE `" + from + "`.`" + t + "`"));
    }
  }

  // Copies stored procedures of database `from` into database `into` (ProcedureCopyQuery).
  void CloneProcedures(const std::string& into, const std::string& from,
                       std::initializer_list<const char*> procedures) {
    for (const char* p : procedures) {
      const std::string create = QueryScalar(testsupport::ProcedureCopyQuery(into, from, p));
      ASSERT_NE("", create) << "no procedure " << p << " in " << from;
      ASSERT_EQ("", ExecSql(create));
    }
  }

  // Runs SQL in the private database.
  void Sql(const std::string& sql) { ASSERT_EQ("", ExecSql("USE " + db_ + "; " + sql)) << sql; }

  testsupport::TempDir dir_;
  std::string db_;
  DataLayerImpl layer_;
};

}  // namespace dbtest
