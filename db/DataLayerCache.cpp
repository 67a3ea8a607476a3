// The data layer's per-player records kept in the key-value cache: profiles and props
// (filled from MySQL on a miss), ranks, log-in addresses, learner data, gold locks, room
// lists and online time.
#include <glog/logging.h>
#include <google/protobuf/message.h>
#include <json/reader.h>
#include <json/writer.h>

#include <ctime>
#include <set>
#include <stdexcept>

#include "Common/helper.h"
#include "db/DataLayerImpl.h"
#include "db/JsonText.h"
#include "vantor2/json_wrapper.h"
#include "vantor2/time_tracer.h"

namespace {

// Shared by the two reads below that can go on to MySQL.
constexpr int kTraceLimit = 100 * vantor2::TimeTracer::MILLISECOND;

// The profile columns in the order of the cached profile array, with their JSON kind.
struct ProfileColumn {
  const char* name;
  bool integer;
};
// The order is the stored format: the JSON overload of GetPlayerBaseInfo picks elements by number,
// so a column inserted in the middle would shift them and misread entries already cached. A column
// added at the end raises kProfileSize, and older, shorter arrays are then refused and read again
// from MySQL.
constexpr ProfileColumn kProfileColumns[] = {
    {"mid", true},          {"name", false},       {"sex", true},       {"btd", false},
    {"city", false},        {"icon", false},       {"invite", false},   {"gp", true},
    {"sta", true},          {"mtime", true},       {"email", false},    {"personId", true},
    {"sitemid", false},     {"tel", false},        {"realname", false}, {"identity", false},
    {"yellowvip", true},    {"isyearvip", true},   {"oflag", true},     {"new_tel", true},
    {"new_realname", true}, {"new_identity", true}};
constexpr Json::ArrayIndex kProfileSize = sizeof(kProfileColumns) / sizeof(kProfileColumns[0]);

// Positions of the props array's elements.
enum PropField { kPid, kPcate, kPframe, kStatus, kSptime, kSltime, kSendmid, kPropFields };

// An element that must be an integer; throws otherwise.
int32_t IntAt(const Json::Value& array, Json::ArrayIndex i) {
  // isInt also refuses numbers beyond 32 bits, so 3000000000 throws here and is not cut down to
  // some other value.
  if (i >= array.size() || !array[i].isInt()) throw std::invalid_argument("not an integer");
  return array[i].asInt();
}

// An empty list stays an array and does not become null, which lets the cache reader accept it: a
// player without props is a hit, not a miss.
Json::Value PropsToJson(const Props_type& props) {
  Json::Value array(Json::arrayValue);
  for (const Prop_type& p : props) {
    Json::Value item(Json::arrayValue);
    // Must follow the order of PropField, by which GetUserPropsFromCache picks the elements.
    for (int32_t v : {p.pid, p.pcate, p.pframe, p.status, p.sptime, p.sltime, p.sendmid}) {
      item.append(v);
    }
    array.append(item);
  }
  return array;
}

}  // namespace

// Both ways end in the JSON overload: a MySQL row is first turned into the same array text that
// the cache holds, so one piece of code decodes either source.
int32_t DataLayerImpl::GetPlayerBaseInfo(uid_type mid, PlayerBaseInfo& info) {
  vantor2::TimeTracer trace(
      new vantor2::SimpleDumpHelper("DataLayerImpl::GetPlayerBaseInfo", kTraceLimit));
  const std::string key = "TMFIELD" + std::to_string(mid);
  std::string cached;
  // A cached text that cannot be decoded counts as a miss; the read below then replaces it.
  if (CacheGet(key, cached) && !cached.empty() && GetPlayerBaseInfo(mid, cached, info) == 0) {
    return 0;
  }
  // The profiles are split into tables of one million ids.
  auto rows = LegacyQuery(Sprintf(
      "SELECT `members`.`mid`,  `name`, `sex`, `btd`, `city`, `icon`,  `invite`, `gp`, `sta`, "
      "`mtime`, `email`, `personId`, `sitemid`, `tel`, `realname`, `identity`,`yellowvip`, "
      "`isyearvip`, `oflag`, `new_tel`, `new_realname` , `new_identity` FROM `%s`.`memberfides%u`  "
      "LEFT JOIN `%s`.`members` ON `memberfides%u`.`mid` = `members`.`mid`  WHERE "
      "`members`.`mid` = %u;",
      db_prefix_.c_str(), mid / 1000000, db_prefix_.c_str(), mid / 1000000, mid));
  // The condition on `members` means a player needs a row in both tables: mid 2345678 is looked up
  // in memberfides2 and in members. A failed query and a missing player are answered alike, and
  // neither is cached, so the next call asks again.
  if (rows == nullptr || rows->RowCount() == 0) {
    LOG(ERROR) << "DataLayerImpl::GetPlayerBaseInfo FAILED READ FROM DB, mid:=" << mid;
    return -1;
  }
  Json::Value profile(Json::arrayValue);
  for (const ProfileColumn& column : kProfileColumns) {
    if (column.integer) {
      profile.append(static_cast<Json::Int64>(rows->GetItemLong(0, column.name)));
    } else {
      profile.append(rows->GetItemString(0, column.name));
    }
  }
  const std::string text = jsontext::Write(profile, true);
  // Decoding comes before storing, so a text the reader would refuse does not reach the cache.
  if (GetPlayerBaseInfo(mid, text, info) != 0) {
    LOG(ERROR) << "DataLayerImpl::GetPlayerBaseInfo. FAILED. mid:=" << mid;
    return -1;
  }
  // The result does not matter here: if the store fails, `info` is still filled and the next call
  // reads MySQL again.
  CacheSet(key, text);
  return 0;
}

int32_t DataLayerImpl::GetPlayerBaseInfo(uid_type mid, const std::string& json,
                                         PlayerBaseInfo& info) {
  Json::Value v;
  // All checks come before the first assignment, which is what leaves `info` untouched on failure.
  // The size test also guarantees that v[21], the highest element used, exists; longer arrays
  // pass.
  if (json.empty() || !jsontext::Parse(json, v) || !v.isArray() || v.size() < kProfileSize) {
    LOG(ERROR) << "DataLayerImpl::GetPlayerBaseInfo JSON PARSER FAILED. mid:=" << mid
               << ", json:=" << json;
    return -1;
  }
  // The numbers are positions in kProfileColumns: 7 is gp, 11 is personId, 21 is new_identity. The
  // id is taken from the argument, not from element 0.
  info.platform_id = vantor2::ToInt(v[7]);
  info.mid = mid;
  info.name = vantor2::ToString(v[1]);
  info.sex = vantor2::ToInt(v[2]);
  info.url = vantor2::ToString(v[5]);
  info.style_id = vantor2::ToInt(v[11]);
  info.sitemid = vantor2::ToString(v[12]);
  info.identity = vantor2::ToString(v[15]);
  info.yellowvip = vantor2::ToInt(v[16]);
  info.isyearvip = vantor2::ToInt(v[17]);
  info.new_identity = vantor2::ToString(v[21]);
  return 0;
}

// The MySQL half also refills the cache, so the next call can stop at the first line. Both halves
// append to `props` and leave what the caller already had there.
int32_t DataLayerImpl::GetUserProps(uid_type mid, Props_type& props) {
  vantor2::TimeTracer trace(
      new vantor2::SimpleDumpHelper("DataLayerImpl::GetUserProps", kTraceLimit));
  if (GetUserPropsFromCache(mid, props) == 0) return 0;
  return GetUserPropsFromDB(mid, props);
}

// Gives -1 for a missing, empty or malformed entry, which sends GetUserProps to MySQL; a valid
// empty array is a success that adds nothing.
int32_t DataLayerImpl::GetUserPropsFromCache(uid_type mid, Props_type& props) {
  std::string text;
  if (!CacheGet("PROPS" + std::to_string(mid), text) || text.empty()) return -1;
  // Read into a list of our own, so a text that fails half-way adds nothing.
  Props_type found;
  try {
    Json::Value array;
    if (!jsontext::Parse(text, array) || !array.isArray()) throw std::invalid_argument("array");
    std::set<int32_t> pids;
    const time_t now = time(nullptr);
    for (const Json::Value& item : array) {
      if (!item.isArray()) throw std::invalid_argument("prop");
      Prop_type prop;
      prop.pid = IntAt(item, kPid);
      // The first entry of a pid wins. The pid is noted before the end time is looked at, so even
      // an ended prop shuts out a later entry with the same pid.
      if (!pids.insert(prop.pid).second) {
        LOG(ERROR) << "DataLayerImpl::GetUserPropsFromCache, BUG mid:=" << mid;
        continue;
      }
      prop.pcate = IntAt(item, kPcate);
      prop.pframe = IntAt(item, kPframe);
      prop.status = IntAt(item, kStatus);
      prop.sptime = IntAt(item, kSptime);
      prop.sltime = IntAt(item, kSltime);
      prop.sendmid = IntAt(item, kSendmid);
      // An end time of 0 means no end. With `now` at 1000, a prop ending at 1000 is dropped and
      // one ending at 1001 is kept.
      const bool ended = prop.sltime != 0 && prop.sltime <= now;
      if (!ended) found.push_back(prop);
    }
  } catch (const std::exception&) {
    LOG(ERROR) << "CACHED FORMAT INVAILD. mid:=" << mid << ", " << text;
    return -1;
  }
  props.insert(props.end(), found.begin(), found.end());
  return 0;
}

// Both numbers come from whole division: mid 85234567 is in database number 2 (85234567 /
// 40000000) and table props852 (85234567 / 100000).
int32_t DataLayerImpl::GetUserPropsFromDB(uid_type mid, Props_type& props) {
  // A database per forty million ids, a table per hundred thousand.
  auto rows = LegacyQuery(
      Sprintf("SELECT `pid`, `pcate`, `pframe`, `status`, `sptime`, `sltime`, `sendmid`  FROM "
              "`%s_props%u`.`props%u` WHERE `mid` = %u;  ",
              db_prefix_.c_str(), mid / 40000000, mid / 100000, mid));
  // Only a failed query is an error. No rows means a player without props, and that empty list is
  // cached like any other.
  if (rows == nullptr) {
    LOG(ERROR) << "DataLayerImpl::AddProps. GetUserPropsFromDB. UID:=" << mid;
    return -1;
  }
  Props_type found;
  for (size_t row = 0; row < rows->RowCount(); ++row) {
    Prop_type prop;
    prop.pid = static_cast<int32_t>(rows->GetItemLong(row, "pid"));
    prop.pcate = static_cast<int32_t>(rows->GetItemLong(row, "pcate"));
    prop.pframe = static_cast<int32_t>(rows->GetItemLong(row, "pframe"));
    prop.status = static_cast<int32_t>(rows->GetItemLong(row, "status"));
    prop.sptime = static_cast<int32_t>(rows->GetItemLong(row, "sptime"));
    prop.sltime = static_cast<int32_t>(rows->GetItemLong(row, "sltime"));
    prop.sendmid = static_cast<int32_t>(rows->GetItemLong(row, "sendmid"));
    found.push_back(prop);
  }
  constexpr size_t kMaxProps = 64;
  // The limit only raises a log entry; a longer list is still cached and returned whole.
  if (found.size() > kMaxProps) {
    LOG(ERROR) << "DataLayerImpl::GetUserPropsFromDB BUG mid:=" << mid;
  }
  // A failed store is logged but does not fail the read, since the rows are already in hand.
  if (!CacheSet("PROPS" + std::to_string(mid), jsontext::Write(PropsToJson(found), false))) {
    LOG(ERROR) << "DataLayerImpl::GetUserProps . WRITE TO CACHED FAILED.";
  }
  props.insert(props.end(), found.begin(), found.end());
  return 0;
}

// The ranks are read from the cache alone; on a miss nothing is computed or fetched from MySQL.
int32_t DataLayerImpl::GetRank(uid_type mid, int32_t& win_rank, int32_t& riches_rank) {
  std::string text;
  Json::Value ranks;
  if (CacheGet("RANK" + std::to_string(mid), text) && !text.empty() &&
      jsontext::Parse(text, ranks)) {
    try {
      if (!ranks.isArray()) throw std::invalid_argument("not an array");
      win_rank = IntAt(ranks, 0);
      riches_rank = IntAt(ranks, 1);
      return 0;
    } catch (const std::exception&) {
      LOG(ERROR) << "DataLayerImpl::GetRank. CATCH std::exception, mid:=" << mid;
    }
  }
  // Both are reset because the parse may stop between them: for [5], win_rank is already 5 when
  // the missing second element throws.
  win_rank = 0;
  riches_rank = 0;
  return -1;
}

int32_t DataLayerImpl::GetLoginInfo(uid_type mid, std::string& login_ip) {
  return CacheGet("IP" + std::to_string(mid), login_ip) && !login_ip.empty() ? 0 : -1;
}

// The result is 0 even on a miss, a null `data` or bytes that do not parse, so callers cannot tell
// from it whether `data` was filled. The partial parse accepts a message that lacks required
// fields.
int32_t DataLayerImpl::GetPlayerData(uid_type mid, google::protobuf::Message* data) {
  std::string text;
  if (data == nullptr || !CacheGet("LEARNER" + std::to_string(mid), text) ||
      !data->ParsePartialFromString(text)) {
    LOG(INFO) << "DataLayerImpl::GetPlayerData, error, mid:=" << mid;
  }
  return 0;
}

// Stores partially filled messages too, matching the partial parse in GetPlayerData. A failed
// store shows only in the log, not in the result.
int32_t DataLayerImpl::UpdatePlayerData(uid_type mid, google::protobuf::Message* data) {
  if (data == nullptr ||
      !CacheSet("LEARNER" + std::to_string(mid), data->SerializePartialAsString())) {
    LOG(INFO) << "DataLayerImpl::UpdateLearnerGiftCount . WRITE CACHED FAILED, mid:=" << mid;
  }
  return 0;
}

// The lock is a plain cache entry: locking again just rewrites it, and the expiry that CacheSet
// gives ends it if UnlockGold is never called.
void DataLayerImpl::LockGold(uid_type mid) { CacheSet("C_LOCK" + std::to_string(mid), "1"); }

void DataLayerImpl::UnlockGold(uid_type mid) { CacheRemove("C_LOCK" + std::to_string(mid)); }

// The bar keeps the two parts of the key apart: without it, type "1" with sid 23 and type "12"
// with sid 3 would share one entry.
void DataLayerImpl::UpdateRoomsList(const std::string& type, const std::string& info, int32_t sid) {
  if (!CacheSet("ROOMS" + type + "|" + std::to_string(sid), info)) {
    LOG(ERROR) << "DataLayer::UpdateRoomsList. FAILED.";
  }
}

void DataLayerImpl::UpdateRoom(int32_t roomid, const std::string& info) {
  if (!CacheSet("ROOM" + std::to_string(roomid), info)) {
    LOG(ERROR) << "DataLayer::UpdateRoom. FAILED.";
  }
}

// A miss is 1 here, not the -1 of the other reads, and an empty stored value counts as a miss.
int32_t DataLayerImpl::GetOnlineTime(uid_type mid, std::string& value) {
  return CacheGet("ONLINETIME" + std::to_string(mid), value) && !value.empty() ? 0 : 1;
}

int32_t DataLayerImpl::SetOnlineTime(uid_type mid, const std::string& value) {
  if (!CacheSet("ONLINETIME" + std::to_string(mid), value)) {
    LOG(ERROR) << "DataLayer::SetOnlineTime, FAILED, mid:=" << mid;
    return -1;
  }
  return 0;
}
