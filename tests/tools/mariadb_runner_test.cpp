// The stand-in logger's connection runs the records as the server wrote them: texts with
// characters of four bytes (emoji) are stored and read back unchanged.
#include "tools/mariadb_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/db_config.h"
#include "support/service_test.h"

namespace {

class MariaDbRunnerTest : public testsupport::MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    const DBConfig_type config = testsupport::GameDbConfig(endpoints());
    std::string error;
    ASSERT_TRUE(runner_.Connect(config, &error)) << error;
    table_ = "runner" + std::to_string(getpid());
    ASSERT_EQ("", ExecSql("DROP TABLE IF EXISTS " + table_ + "; CREATE TABLE " + table_ +
                          " (id INT PRIMARY KEY, text VARCHAR(64)) CHARACTER SET utf8mb4"));
  }
  void TearDown() override {
    if (!table_.empty()) ExecSql("DROP TABLE IF EXISTS " + table_);
  }

  standin::MariaDbRunner runner_;
  std::string table_;
};

TEST_F(MariaDbRunnerTest, ARecordWithFourByteCharactersIsStoredAsWritten) {
  const std::string texts[] = {
      "\xf0\x9f\x83\x8f table",                     // "🃏 table"
      "\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80",  // "中文 😀"
  };
  int id = 0;
  for (const std::string& text : texts) {
    ++id;
    EXPECT_EQ("", runner_.Run("INSERT INTO " + table_ + " VALUES (" + std::to_string(id) + ", '" +
                              text + "')"))
        << text;
    const std::string where = " FROM " + table_ + " WHERE id = " + std::to_string(id);
    // Read back by the runner and by a connection of the test's own.
    EXPECT_EQ(text, runner_.Scalar("SELECT text" + where));
    EXPECT_EQ(text, QueryScalar("SELECT text" + where));
  }
}

}  // namespace
