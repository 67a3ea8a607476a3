// Reads of the legacy configuration tables: prop shop, honor and task definitions, timed
// room gifts, text resources and the cache server list. None empties its container.
#include <glog/logging.h>

#include "Common/helper.h"
#include "db/DataLayerImpl.h"
#include "db/JsonText.h"
#include "vantor2/string_wrapper.h"

namespace {

// Cuts the value to 32 bits; awards and times are therefore read with GetItemLong directly.
int32_t Int(IQueryResult& rows, size_t row, const char* column) {
  return static_cast<int32_t>(rows.GetItemLong(row, column));
}

}  // namespace

int32_t DataLayerImpl::GetPropsCfg(PropsCfgs_type& cfg) {
  auto rows = LegacyQuery(Sprintf(
      "SELECT `pcate`, `pframe`, `price`, `bind`, `validity`, `authority`, `discount`, `recount`  "
      "FROM `%s`.`systemprops`; ",
      cfg_database_.c_str()));
  // An empty shop table is a failure here, whereas the honor and task reads answer 0 for no rows.
  if (rows == nullptr || rows->RowCount() == 0) return -1;
  for (size_t row = 0; row < rows->RowCount(); ++row) {
    PropsCfg_type props;
    props.pcate = Int(*rows, row, "pcate");
    props.pframe = Int(*rows, row, "pframe");
    props.price = Int(*rows, row, "price");
    props.bind = Int(*rows, row, "bind");
    props.validity = Int(*rows, row, "validity");
    props.authority = Int(*rows, row, "authority");
    props.discount = Int(*rows, row, "discount");
    props.recount = Int(*rows, row, "recount");
    // Rows are appended, so a second call with the same container lists each prop twice.
    cfg.push_back(props);
  }
  return 0;
}

// Honors and tasks share one table: type 4 marks the tasks, and the two conditions keep a row from
// turning up in both lists.
int32_t DataLayerImpl::GetHonorCfg(HonorCfg_type& cfg) {
  return ReadHonorDefinitions(
      Sprintf("SELECT `pcate`, `pframe`,  `data`,  `type`,  `award`  FROM `%s`.`systemhonorcfg` "
              "WHERE `type` != '4'; ",
              cfg_database_.c_str()),
      false, cfg);
}

int32_t DataLayerImpl::GetTaskCfg(HonorCfg_type& cfg) {
  return ReadHonorDefinitions(
      Sprintf("SELECT `pcate`, `pframe`,  `data`,  `type`,  `award`  FROM `%s`.`systemhonorcfg`  "
              "WHERE `type`='4'; ",
              cfg_database_.c_str()),
      true, cfg);
}

// A malformed row is skipped and the rest are kept, so 0 means the query worked, not that each row
// was usable. Log entries name GetHonorCfg for tasks as well.
int32_t DataLayerImpl::ReadHonorDefinitions(const std::string& sql, bool task, HonorCfg_type& cfg) {
  auto rows = LegacyQuery(sql);
  if (rows == nullptr) {
    LOG(ERROR) << "DataLayerImpl::GetHonorCfg. FAILED";
    return -1;
  }
  for (size_t row = 0; row < rows->RowCount(); ++row) {
    Honor_type honor;
    honor.pcate = Int(*rows, row, "pcate");
    honor.pframe = Int(*rows, row, "pframe");
    honor.type = Int(*rows, row, "type");
    honor.award = rows->GetItemLong(row, "award");
    const std::string data = rows->GetItemString(row, "data");
    Json::Value value;
    // A task's data that is JSON but no array is as unreadable as text that is no JSON.
    if (data.empty() || !jsontext::Parse(data, value) || (task && !value.isArray())) {
      LOG(ERROR) << "DataLayerImpl::GetHonorCfg. FAILED, DATA FORMAT ERR, pcate:=" << honor.pcate
                 << ", pframe:=" << honor.pframe << ", data:=" << data;
      continue;
    }
    // An honor holds [kind, target]; a task [kind, target, count].
    const Json::ArrayIndex size = task ? 3 : 2;
    // The order of the tests matters: the array and its size are settled before an element is
    // touched. As an honor, [1, 500] passes, while [1, "500"] and [1, 500, 3] do not. Element 0 is
    // not tested for its type, so users of `data` cannot rely on it being an integer.
    bool valid = value.isArray() && value.size() == size && value[1].isInt();
    if (task) valid = valid && value[2].isInt();
    if (!valid) {
      // Only a task is logged here; an honor of the wrong shape is dropped silently.
      if (task) LOG(ERROR) << "DataLayerImpl::GetHonorCfg. FAILED," << value.size();
      continue;
    }
    honor.data = value;
    cfg.push_back(honor);
  }
  return 0;
}

// Each row becomes one GiftCfg with its time span, its room type and the gifts parsed from its
// content. Only a failed query gives -1; no rows is a success.
int32_t DataLayerImpl::GetRoomGiftCfg(RoomGiftCfg& cfgs) {
  const char* db = cfg_database_.c_str();
  auto rows = LegacyQuery(Sprintf(
      "SELECT  `stime`,  `etime`,  `content`, `id`, `ctime` FROM `%s`.systemplaysendgiftcfg  "
      "LEFT JOIN `%s`.`systemroomcfg` ON `systemplaysendgiftcfg`.`rid` = "
      "`systemroomcfg`.`id` WHERE `status` = 1;",
      db, db));
  if (rows == nullptr) return -1;
  for (size_t row = 0; row < rows->RowCount(); ++row) {
    GiftCfg gift;
    // The content lists gifts as pcate-pframe-count-probability, separated by commas.
    std::vector<std::string> items;
    vantor2::SplitString(rows->GetItemString(row, "content"), ",", items);
    for (const std::string& item : items) {
      std::vector<std::string> parts;
      vantor2::SplitString(item, "-", parts);
      // An item without exactly four parts is dropped without a log entry. From "2-15-1-30,3-4-5"
      // one gift remains: pcate 2, pframe 15, count 1, probability 30.
      if (parts.size() != 4) continue;
      GiftProps props;
      props.prop_ = PropsBase_type(vantor2::atoi_s(parts[0], 0), vantor2::atoi_s(parts[1], 0));
      props.num_ = vantor2::atoi_s(parts[2], 0);
      props.probability_ = vantor2::atoi_s(parts[3], 0);
      // Taken from the row, not from the item, so all gifts of one content share the value.
      props.expire_ = rows->GetItemLong(row, "ctime");
      gift.props_.push_back(props);
    }
    gift.begin_time_ = rows->GetItemLong(row, "stime");
    gift.end_time_ = rows->GetItemLong(row, "etime");
    gift.room_type_id_ = Int(*rows, row, "id");
    // Added even when no item could be used, so `props_` may be empty.
    cfgs.push_back(std::move(gift));
  }
  return 0;
}

// There is no result to test: after a failed query `resource` is unchanged and only the log tells.
void DataLayerImpl::GetStringResource(std::map<int, std::string>& resource) {
  auto rows = LegacyQuery(
      Sprintf("SELECT  `id`,  `string` FROM `%s`.`string_resource`;", cfg_database_.c_str()));
  if (rows == nullptr) {
    LOG(ERROR) << "DataLayerImpl::GetStringResource FAILED";
    return;
  }
  for (size_t row = 0; row < rows->RowCount(); ++row) {
    // emplace keeps an entry that already exists, so the first text for an id wins. To pick up
    // changed texts, the caller has to pass an empty map.
    resource.emplace(Int(*rows, row, "id"), rows->GetItemString(row, "string"));
  }
}

// Reads from the local configuration database, not the one the other reads here use. Init has to
// come first, since before it the query gives null and the result is -1. Servers are appended to
// what `config` already holds.
int32_t DataLayerImpl::getMemCachedConfig(MemcacheConfigs& config) {
  auto rows = LegacyQuery(Sprintf(
      "SELECT `host`, `port`, `key`, `hashindex` FROM `%s`.`memcachecfg`;", local_config_.c_str()));
  if (rows == nullptr || rows->RowCount() == 0) return -1;
  for (size_t row = 0; row < rows->RowCount(); ++row) {
    MemcacheConfig server;
    server.host = rows->GetItemString(row, "host");
    server.port = rows->GetItemString(row, "port");
    server.key = rows->GetItemString(row, "key");
    server.hashindex = Int(*rows, row, "hashindex");
    config.push_back(server);
  }
  return 0;
}
