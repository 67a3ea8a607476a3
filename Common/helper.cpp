#include "Common/helper.h"

#include <glog/logging.h>
#include <google/protobuf/message.h>
#include <iconv.h>
#include <mysql.h>
#include <tinyxml.h>

#include <algorithm>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "Common/CfgReader/ClientVerCfgReader.h"
#include "Common/game_client.pb.h"
#include "Common/trans.h"
#include "Common/utf8_text.h"

std::string Sprintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = Sprintf_(fmt, args);
  va_end(args);
  return text;
}

std::string Sprintf_(const char* fmt, va_list args) {
  if (fmt == nullptr) {
    LOG(ERROR) << "(ERROR) Sprintf_|null format";
    return "";
  }
  // One pass to measure, one to write: the text is never cut to a buffer's size.
  va_list measure;
  va_copy(measure, args);
  const int len = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  if (len < 0) {
    LOG(ERROR) << "(ERROR) Sprintf_|format FAILED, fmt:=" << fmt << " errno:=" << errno;
    return "";
  }
  std::string text(static_cast<size_t>(len), '\0');
  std::vsnprintf(text.data(), text.size() + 1, fmt, args);
  return text;
}

std::string ProtoToBinary(const google::protobuf::Message& msg) {
  std::string bytes;
  msg.SerializePartialToString(&bytes);
  return bytes;
}

namespace {

// `bytes` escaped for use between single quotes, byte for byte.
std::string EscapeBytes(const std::string& bytes) {
  // The client library's escaper reads the library's default character set, which exists
  // only once the library is initialised; initialising again later is a no-op.
  static const bool library_ready = mysql_library_init(0, nullptr, nullptr) == 0;
  if (!library_ready) {
    LOG(ERROR) << "(ERROR) EscapeString|mysql_library_init FAILED";
    return "";
  }
  // The escaper writes at most two bytes per input byte and a closing NUL.
  std::string escaped(bytes.size() * 2 + 1, '\0');
  const unsigned long len = mysql_escape_string(escaped.data(), bytes.data(), bytes.size());
  if (len >= escaped.size()) {
    LOG(ERROR) << "(ERROR) EscapeString|escape FAILED, size:=" << bytes.size();
    return "";
  }
  escaped.resize(len);
  return escaped;
}

}  // namespace

std::string ProtoToEscapeString(const google::protobuf::Message& msg) {
  return EscapeBytes(ProtoToBinary(msg));
}

std::string EscapeString(const std::string& text) { return EscapeBytes(ValidUtf8(text)); }

vantor2::Stream ProtoToStream(int cmd, const google::protobuf::Message& msg) {
  vantor2::Stream packet(static_cast<int16_t>(cmd));
  packet.WriteBinary(ProtoToBinary(msg));
  packet.End();
  return packet;
}

bool StreamToProto(vantor2::Stream& stream, google::protobuf::Message& msg) {
  std::string bytes;
  stream.ReadBinary(bytes);
  return msg.ParseFromString(bytes);
}

namespace {

// The errno lines of a failed conversion, in GBK like the notices they are about.
const char* ConversionErrorLine(int err) {
  switch (err) {
    case E2BIG:  // "errno:E2BGI（OutBuf空间不够）"
      return "errno:E2BGI\xa3\xa8"
             "OutBuf\xbf\xd5\xbc\xe4\xb2\xbb\xb9\xbb\xa3\xa9";
    case EILSEQ:  // "errno:EILSEQ（InBuf多字节序无效）"
      return "errno:EILSEQ\xa3\xa8"
             "InBuf\xb6\xe0\xd7\xd6\xbd\xda\xd0\xf2\xce\xde\xd0\xa7\xa3\xa9";
    case EINVAL:  // "errno:EINVAL（有残留的字节未转换）"
      return "errno:EINVAL\xa3\xa8\xd3\xd0\xb2\xd0\xc1\xf4\xb5\xc4\xd7\xd6\xbd\xda\xce\xb4\xd7\xaa"
             "\xbb\xbb\xa3\xa9";
    default:
      return nullptr;
  }
}

std::string FormatLocalTime(time_t t, const char* fmt) {
  struct tm local;
  localtime_r(&t, &local);
  char text[32];
  return std::string(text, std::strftime(text, sizeof(text), fmt, &local));
}

}  // namespace

std::string GBKToUTF8(const std::string& gbk) {
  if (gbk.empty()) return "";
  iconv_t converter = iconv_open("UTF-8", "GB18030");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    LOG(ERROR) << "(ERROR) GBKToUTF8|iconv_open FAILED, errno:=" << errno;
    return "";
  }
  // UTF-8 takes at most 1.5 times the bytes of GB18030, so the whole text fits at once.
  std::string utf8(gbk.size() * 4, '\0');
  char* in = const_cast<char*>(gbk.data());
  size_t in_left = gbk.size();
  char* out = utf8.data();
  size_t out_left = utf8.size();
  const size_t result = iconv(converter, &in, &in_left, &out, &out_left);
  const int err = errno;
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) {
    if (const char* line = ConversionErrorLine(err)) {
      std::printf("%s\n", line);
      std::fflush(stdout);
    }
    return "";
  }
  utf8.resize(utf8.size() - out_left);
  utf8.resize(std::min(utf8.size(), utf8.find('\0')));
  return utf8;
}

std::string GetOnedayDate(time_t t) { return FormatLocalTime(t, "%F"); }

time_t GetTodayBeginTs() { return GetDayBeginTs(std::time(nullptr)); }

time_t GetDayBeginTs(time_t t) {
  struct tm local;
  localtime_r(&t, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;  // midnight may lie on the other side of a daylight-saving change
  return std::mktime(&local);
}

int32_t GetTodayTs(const std::string& clock) {
  const int32_t begin = static_cast<int32_t>(GetTodayBeginTs());
  std::vector<std::string> pieces;
  SPLITSTR(clock, pieces, ':');
  if (pieces.empty()) return 0;
  const auto piece = [&pieces](size_t i) -> int64_t {
    return i < pieces.size() ? STOI(pieces[i]) : 0;
  };
  // Summed in 64 bits so that absurd hours cannot overflow an int.
  return static_cast<int32_t>(begin + piece(0) * 3600 + piece(1) * 60 + piece(2));
}

std::string CurrDatetime() { return GetDateTime(std::time(nullptr)); }

std::string GetDateTime(time_t t) { return FormatLocalTime(t, "%F %T"); }

int STOI(const std::string& text) { return Trans::STOI(text); }

void SPLITSTR(const std::string& s, std::vector<std::string>& sv, char flag) {
  sv.clear();
  std::istringstream in(s);
  for (std::string piece; std::getline(in, piece, flag);) sv.push_back(piece);
}

int RandInt(int min, int max) {
  if (min == max) return min;
  if (min > max) std::swap(min, max);
  // The span of two ints reaches 2^32, beyond int.
  const int64_t span = int64_t{max} - min + 1;
  return static_cast<int>(std::rand() % span + min);
}

fund_type GetMinFundType(fund_type lhs, fund_type rhs) { return lhs < rhs ? lhs : rhs; }

fund_type GetMaxFundType(fund_type lhs, fund_type rhs) { return lhs > rhs ? lhs : rhs; }

fund_type RandFundType(fund_type min, fund_type max) {
  if (min == max) return min;
  if (min > max) std::swap(min, max);
  const fund_type steps = (max - min) / fund_type(0.1);
  // rand() never exceeds INT_MAX, so a wider span would draw exactly the same numbers.
  const int n = static_cast<int>(std::min(steps.GetValue(), static_cast<double>(INT_MAX)));
  return min + fund_type(RandInt(0, n) * 0.1);
}

int64_t getAttribute(const TiXmlElement* element, const char* name) {
  if (element == nullptr || name == nullptr) return 0;
  const char* text = element->Attribute(name);
  return text == nullptr ? 0 : std::atoll(text);
}

std::string GenGuid() {
  boost::uuids::random_generator generate;
  return boost::uuids::to_string(generate());
}

int VersionCompare(const proto::CProtoClientVersion& ver) {
  if (ver.update_ver().empty() && ver.platform().empty() && ver.app_ver().empty()) return 0;
  const ClientMinVersion& min = ClientVerCfgReader::getInstance()->GetMinVersion();
  auto platform_min = min.app_version_.find(ver.platform());
  int64_t app_min = platform_min == min.app_version_.end() ? 0 : platform_min->second;
  if (ClientMinVersion::VersionToInt64(ver.app_ver(), ".") < app_min) {
    return proto::ERROR_NEED_FORCE_UPDATE;
  }
  if (ClientMinVersion::VersionToInt64(ver.update_ver(), "-") < min.update_ver_) {
    return proto::ERROR_NEED_AUTO_UPDATE;
  }
  return 0;
}

bool IsSqlIdentifier(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}
