#pragma once
// A record whose long values (protobuf blobs) can grow past what one packet to the logger
// service carries: a room's summary of every player of a long session, a round's record of
// every bettor. Such a record is sent whole when it fits, exactly as built; otherwise in parts
// that each fit: the record with its long values empty, then UPDATEs of its row that append
// each value piece by piece, in order, so that the row ends as the whole record would have
// left it. The logger runs the parts in the order they are sent.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// A long value of a record: its column and its text as it stands between the quotes of the
// statement (escaped).
struct LongValue {
  std::string column;
  std::string escaped;
};

struct LongRecord {
  std::string table;  // "`db`.`table`" of the row the record writes
  std::string row;    // the condition that names that row alone: "`desk_guid` = 5"
  std::vector<LongValue> values;
  // The statement with the given texts (escaped, in the order of `values`) as the long values.
  std::function<std::string(const std::vector<std::string>& values)> statement;
};

// The statements that write `record`, none longer than `longest`: the whole statement alone
// when it is short enough; else the statement with its long values empty followed by the
// appends. Empty, after an ERROR line, when even the statement with its values empty is too
// long.
std::vector<std::string> RecordStatements(const LongRecord& record, size_t longest);

// Hands the statements of `record` (at most Tracer::LongestRecord() long each) to the logger,
// in order.
void WriteRecord(const LongRecord& record);
