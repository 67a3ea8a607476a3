// A record too long for one packet goes out in parts that each fit, and the parts put together
// give back every value exactly: no escape and no character is ever cut in two.

#include "src/RecordParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/helper.h"

namespace {

constexpr char kTable[] = "`log`.`t`";
constexpr char kRow[] = "`id` = 7";

LongRecord Record(const std::vector<std::string>& escaped) {
  LongRecord record;
  record.table = kTable;
  record.row = kRow;
  for (size_t i = 0; i < escaped.size(); ++i) {
    record.values.push_back({"v" + std::to_string(i), escaped[i]});
  }
  record.statement = [](const std::vector<std::string>& values) {
    std::string sql = "INSERT INTO `log`.`t` VALUES (7";
    for (const std::string& value : values) sql += ", '" + value + "'";
    return sql + ");";
  };
  return record;
}

// The value an append of column `column` carries; "" when `sql` appends to another column.
std::string Appended(const std::string& sql, const std::string& column) {
  const std::string head = std::string("UPDATE ") + kTable + " SET `" + column + "` = CONCAT(`" +
                           column + "`, '";
  const std::string tail = std::string("') WHERE ") + kRow + ";";
  if (sql.compare(0, head.size(), head) != 0) return "";
  EXPECT_EQ(tail, sql.substr(sql.size() - tail.size())) << sql;
  return sql.substr(head.size(), sql.size() - head.size() - tail.size());
}

bool ContinuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

TEST(RecordPartsTest, ARecordThatFitsIsTheWholeStatementAlone) {
  const LongRecord record = Record({"abc", EscapeString("it's")});
  const std::string whole = record.statement({"abc", EscapeString("it's")});
  EXPECT_EQ(std::vector<std::string>{whole}, RecordStatements(record, whole.size()));
}

TEST(RecordPartsTest, ALongerRecordIsItsStatementWithEmptyValuesThenAppendsThatGiveThemBack) {
  std::string quotes;  // escapes side by side: a cut must fall between two of them
  for (int i = 0; i < 300; ++i) quotes += "'\\";
  std::string wide;  // characters of two, three and four bytes, NUL and quotes between
  for (int i = 0; i < 200; ++i) wide += std::string("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x82\xA1\0'", 11);
  struct Case {
    const char* what;
    std::vector<std::string> values;  // unescaped
    size_t longest;
  };
  const Case cases[] = {
      {"one long value", {std::string(1000, 'x')}, 150},
      {"escapes at every byte", {quotes}, 151},
      {"escapes, one byte less room", {quotes}, 150},
      {"characters of every width", {wide}, 157},
      {"two values, the first empty", {"", wide}, 163},
      {"short and long values", {"ab", quotes, wide}, 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> escaped;
    for (const std::string& value : c.values) escaped.push_back(EscapeString(value));
    const LongRecord record = Record(escaped);
    const std::vector<std::string> statements = RecordStatements(record, c.longest);
    ASSERT_GT(statements.size(), 1u);
    EXPECT_EQ(record.statement(std::vector<std::string>(escaped.size())), statements[0]);
    std::vector<std::string> rebuilt(escaped.size());
    for (size_t i = 1; i < statements.size(); ++i) {
      EXPECT_LE(statements[i].size(), c.longest);
      for (size_t v = 0; v < escaped.size(); ++v) {
        const std::string piece = Appended(statements[i], "v" + std::to_string(v));
        if (piece.empty()) continue;
        size_t backslashes = 0;
        while (backslashes < piece.size() && piece[piece.size() - 1 - backslashes] == '\\') {
          ++backslashes;
        }
        EXPECT_EQ(0u, backslashes % 2) << "an escape cut in two: " << piece;
        EXPECT_FALSE(ContinuesCharacter(piece[0])) << "a character cut in two";
        rebuilt[v] += piece;
      }
    }
    EXPECT_EQ(escaped, rebuilt);
  }
}

TEST(RecordPartsTest, NoStatementWhenTheRecordIsTooLongEvenWithoutItsValues) {
  const LongRecord record = Record({std::string(100, 'x')});
  EXPECT_TRUE(RecordStatements(record, 20).empty());
}

}  // namespace
