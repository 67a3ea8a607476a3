#include "src/RecordParts.h"

#include "Common/Tracer.h"
#include "Common/func_log.h"

namespace {

// Whether `byte` continues a UTF-8 character (or is any such byte of a blob).
bool Continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length of the piece of `escaped` from `from` that fits `room` bytes. A cut falls only
// where a unit begins (a byte, or a backslash with the byte it escapes), so that every escape
// stays whole; and before a byte that continues a character it moves back to where the
// character begins, when that is among the last four units (a character has four bytes at most).
size_t PieceLength(const std::string& escaped, size_t from, size_t room) {
  if (escaped.size() - from <= room) return escaped.size() - from;
  size_t starts[4] = {from, from, from, from};  // the last units' starts, the latest last
  for (size_t at = from; at < escaped.size();) {
    const size_t step = escaped[at] == '\\' ? 2 : 1;
    if (at + step - from > room) break;
    at += step;
    for (int i = 0; i < 3; ++i) starts[i] = starts[i + 1];
    starts[3] = at;
  }
  for (int i = 3; i >= 0; --i) {
    if (starts[i] > from && !Continues(escaped[starts[i]])) return starts[i] - from;
  }
  return starts[3] - from;
}

}  // namespace

std::vector<std::string> RecordStatements(const LongRecord& record, size_t longest) {
  std::vector<std::string> whole_values;
  for (const LongValue& value : record.values) whole_values.push_back(value.escaped);
  std::string whole = record.statement(whole_values);
  if (whole.size() <= longest) return {std::move(whole)};

  std::vector<std::string> statements = {
      record.statement(std::vector<std::string>(record.values.size()))};
  if (statements.front().size() > longest) {
    FLOG(ERROR) << "record too long even without its long values, size:"
                << statements.front().size() << ", sql:" << statements.front();
    return {};
  }
  for (const LongValue& value : record.values) {
    const std::string head = "UPDATE " + record.table + " SET `" + value.column + "` = CONCAT(`" +
                             value.column + "`, '";
    const std::string tail = "') WHERE " + record.row + ";";
    const size_t room = longest - head.size() - tail.size();
    for (size_t at = 0; at < value.escaped.size();) {
      const size_t length = PieceLength(value.escaped, at, room);
      statements.push_back(head + value.escaped.substr(at, length) + tail);
      at += length;
    }
  }
  return statements;
}

void WriteRecord(const LongRecord& record) {
  for (const std::string& sql : RecordStatements(record, Tracer::LongestRecord())) {
    Tracer::getInstance()->WriteLog(sql);
  }
}
