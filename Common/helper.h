#pragma once
// Free helpers shared by the whole server: SQL text and escaping, GBK to UTF-8, local
// dates, number parsing and splitting, random draws, money helpers, list output for log
// lines and XML attributes.
//
// Every function that yields text returns its own std::string: two results used in one
// statement never share storage, and nothing is truncated.

#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "vantor2/stream.h"

class TiXmlElement;
namespace google::protobuf {
class Message;
}
namespace proto {
class CProtoClientVersion;
}

// ---- SQL text ----

// printf-style formatting into a string of whatever length the text needs. A format the
// formatter rejects gives "" and an ERROR line.
std::string Sprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same with an argument list object; `args` is consumed as by vsnprintf.
std::string Sprintf_(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

// The message in protobuf binary encoding (required fields are not insisted on).
std::string ProtoToBinary(const google::protobuf::Message& msg);
// The binary encoding escaped for use between single quotes in an SQL statement, byte for
// byte: for BLOB columns, which store the bytes as they are (they are not UTF-8).
std::string ProtoToEscapeString(const google::protobuf::Message& msg);
// `text` escaped for use between single quotes in an SQL statement (quotes,
// backslashes, NUL, newlines, carriage returns and Ctrl-Z get a backslash form). The result is
// valid UTF-8: whatever is not becomes U+FFFD first (ValidUtf8), since the utf8mb4 columns
// would refuse the whole statement and the logger receives it as a protobuf string.
std::string EscapeString(const std::string& text);

// ---- protobuf messages in packets ----

// A new packet of the standard framing for command `cmd` whose body is the message's
// encoding as one byte block, closed and ready to send. A message too large for one
// packet leaves the body empty (the packet logs the refused write).
vantor2::Stream ProtoToStream(int cmd, const google::protobuf::Message& msg);
// Reads the next byte block of `stream` into `msg`; whether the message parsed.
bool StreamToProto(vantor2::Stream& stream, google::protobuf::Message& msg);

// ---- text encoding ----

// Converts GB18030 text (which includes GBK and GB2312) to UTF-8. A sequence that does
// not convert gives "" and an errno line on standard output; converted text stops at
// its first NUL.
std::string GBKToUTF8(const std::string& gbk);

// ---- local dates ----

// "YYYY-MM-DD" of `t` in local time.
std::string GetOnedayDate(time_t t);
// Today's local midnight.
time_t GetTodayBeginTs();
// Local midnight that starts the day of `t`.
time_t GetDayBeginTs(time_t t);
// Today's time of the clock time "h[:m[:s]]" (pieces that are not numbers count as 0,
// further pieces are ignored); 0 for an empty text.
int32_t GetTodayTs(const std::string& clock);
// "YYYY-MM-DD HH:MM:SS" of now / of `t`, in local time.
std::string CurrDatetime();
std::string GetDateTime(time_t t);

// ---- numbers and splitting ----

// The integer the text starts with (leading blanks skipped); 0 when it starts with no
// number or the number does not fit an int.
int STOI(const std::string& text);
// Replaces `sv` with the pieces of `s` up to each `flag`: empty pieces between two flags
// are kept, nothing follows a final flag, an empty `s` gives no piece.
void SPLITSTR(const std::string& s, std::vector<std::string>& sv, char flag);

// ---- random draws (process-wide rand(), seeded once at start-up) ----

// A number from min to max, both included, in either order of the bounds.
int RandInt(int min, int max);

// ---- money ----

// lhs when it is less than rhs, otherwise rhs.
fund_type GetMinFundType(fund_type lhs, fund_type rhs);
// lhs when it is greater than rhs, otherwise rhs.
fund_type GetMaxFundType(fund_type lhs, fund_type rhs);
// A random tenth from the smaller to the larger bound, both included.
fund_type RandFundType(fund_type min, fund_type max);

// ---- lists in log lines: " [ ", then every element followed by ", ", then " ]" ----

namespace helper_detail {
template <typename Items>
std::ostream& WriteList(std::ostream& os, const Items& items) {
  os << " [ ";
  for (const auto& item : items) os << item << ", ";
  return os << " ]";
}
}  // namespace helper_detail

template <typename T>
std::ostream& operator<<(std::ostream& os, const std::vector<T>& items) {
  return helper_detail::WriteList(os, items);
}
inline std::ostream& operator<<(std::ostream& os, const std::set<int>& items) {
  return helper_detail::WriteList(os, items);
}

// ---- XML and identifiers ----

// The attribute `name` of `element` read as a 64-bit integer (atoll); 0 when `element`
// is null or has no such attribute.
int64_t getAttribute(const TiXmlElement* element, const char* name);
// Whether `name` may be put into SQL as a database or table name: not empty, only ASCII
// letters, digits and underscores. Names taken from configuration pass this check before they
// reach a statement.
bool IsSqlIdentifier(const std::string& name);
// A random UUID in its 36-character text form.
std::string GenGuid();

// ---- client versions ----

// Checks a client's versions against the configured minimums (ClientVerCfgReader): 0 when
// the client sends none of them or meets both; -42 (ERROR_NEED_FORCE_UPDATE) when its
// application version ("." separated) is below the minimum of its platform (0 for a
// platform without one); else -41 (ERROR_NEED_AUTO_UPDATE) when its update version ("-"
// separated) is below the minimum update version.
int VersionCompare(const proto::CProtoClientVersion& ver);
