/*
 * Turns version texts into single integers that compare in version order, and keeps the minimum
 * ones per platform. Read builds a complete new set from the current one and the configuration,
 * and LoadCfg installs it, so an exception on the way leaves the installed set alone.
 */
#include "Common/CfgReader/ClientVerCfgReader.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Common/CfgReader/xml_attributes.h"
#include "Common/func_log.h"
#include "vantor2/configure.h"
#include "vantor2/string_wrapper.h"

namespace {

// The leading decimal integer of a piece (0 without digits), bounded to 32 bits.
int64_t PieceValue(const std::string& piece) {
  // strtoll itself stops at the long long limits, so even an endless run of digits reaches the
  // clamp below as a defined value.
  long long v = std::strtoll(piece.c_str(), nullptr, 10);
  return std::max<long long>(std::numeric_limits<int32_t>::min(),
                             std::min<long long>(v, std::numeric_limits<int32_t>::max()));
}

// result * 10000 + piece, held at the int64 limits when it would leave them.
int64_t FoldSaturated(int64_t result, int64_t piece) {
  int64_t shifted;
  int64_t folded;
  if (__builtin_mul_overflow(result, int64_t{10000}, &shifted) ||
      __builtin_add_overflow(shifted, piece, &folded)) {
    // The sign of the running result gives the direction of the overflow. Once at a limit, further
    // pieces overflow again and the value stays there.
    return result < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return folded;
}

}  // namespace

// Each piece has room for four decimal digits: "2.9" gives 20009 and "2.10" gives 20010, so the
// order is numeric, not alphabetic. Two texts compare sensibly only with the same number of
// pieces, since "1.2" gives 10002 but "1.2.0" gives 100020000.
int64_t ClientMinVersion::VersionToInt64(const std::string& ver, const std::string& sp) {
  std::vector<std::string> pieces;
  vantor2::SplitString(ver, sp.c_str(), pieces);
  int64_t result = 0;
  for (const std::string& piece : pieces) result = FoldSaturated(result, PieceValue(piece));
  return result;
}

ClientMinVersion ClientVerCfgReader::Read(const Configure& cfg, const ClientMinVersion& current) {
  ClientMinVersion next = current;
  std::string update_ver;
  cfg.getConfig("client_min_version", "update_ver", update_ver);
  // The update version is split at "-", the application versions below at ".". Values compared
  // with these minimums must be built with the same separator.
  next.update_ver_ = ClientMinVersion::VersionToInt64(update_ver, "-");
  FLOG_AS(INFO, "LoadCfg") << "update_ver_str:" << update_ver;

  const TiXmlElement* node =
      cfgreader::RequiredSection(cfg, "client_min_version", "ASSERT(node == nullptr)");
  for (const TiXmlElement& row : cfgreader::Rows(node)) {
    std::string platform = cfgreader::RequiredText(row, "platform");
    std::string app_ver = cfgreader::RequiredText(row, "app_ver");
    next.app_version_[platform] = ClientMinVersion::VersionToInt64(app_ver, ".");
    FLOG_AS(INFO, "LoadCfg") << "platform:" << platform << ",app_ver_str:" << app_ver;
  }
  return next;
}

void ClientVerCfgReader::LoadCfg(Configure* cfg) { Install(Read(*cfg, min_version_)); }
