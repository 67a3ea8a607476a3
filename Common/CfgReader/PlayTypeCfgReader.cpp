/*
 * Reads the play types with their log database names, a few global switches and the contest list
 * into one Tables value. Read does all the checking on a copy and has no effect on the reader;
 * Install swaps the result in, so a reload can be tried and dropped. The lookups then answer from
 * the installed tables.
 */
#include "Common/CfgReader/PlayTypeCfgReader.h"

#include <tinyxml.h>

#include <stdexcept>

#include "Common/CfgReader/xml_attributes.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "vantor2/configure.h"

namespace {

// Lets the getters return a reference even when there is no entry; it has to outlive every caller,
// hence a constant at namespace scope.
const std::string kNone;

void ReadContests(const Configure& cfg, std::map<int, ContestXML>& contests) {
  const TiXmlElement* section = cfg.GetElement("contest");
  if (section == nullptr) {
    FLOG_AS(ERROR, "LoadCfg") << "not exist players";
    return;
  }
  // Cleared only once the section is known to exist, which is how a missing section keeps the
  // earlier contests. A throw in a later row does no harm, because Read passes its own copy.
  contests.clear();
  for (const TiXmlElement& row : cfgreader::Rows(section)) {
    ContestXML contest;
    contest.contest_id = cfgreader::RequiredInt(row, "contest_id");
    contest.contest_count = cfgreader::RequiredInt(row, "contest_count");
    contests[contest.contest_id] = contest;
  }
}

}  // namespace

PlayTypeCfgReader::Tables PlayTypeCfgReader::Read(const Configure& cfg, const Tables& current,
                                                  OnEmpty on_empty) {
  Tables next = current;
  // These two are reset, so an attribute removed from the file falls back to its default instead
  // of keeping the value of the previous load.
  next.robot_num = 0;
  next.login_by_phone = false;
  const TiXmlElement* section =
      cfgreader::RequiredSection(cfg, "play_types", "ASSERT(play_types == nullptr)");
  std::string app_log_db;
  cfg.getConfig("play_types", "app_log_db", app_log_db);
  // Every room statement names these databases: a name that is not one fails the load.
  if (!app_log_db.empty() && !IsSqlIdentifier(app_log_db)) {
    throw std::invalid_argument("app_log_db is not a database name: " + app_log_db);
  }

  next.play_type_cfgs.clear();
  for (const TiXmlElement& row : cfgreader::Rows(section)) {
    type_cfg_t entry;
    entry.play_type_ = cfgreader::RequiredInt(row, "type");
    entry.play_log_db_ = cfgreader::RequiredText(row, "play_log_db");
    if (!IsSqlIdentifier(entry.play_log_db_)) {
      throw std::invalid_argument("play_log_db is not a database name: " + entry.play_log_db_);
    }
    // The section has one application database; each entry carries a copy, which is why
    // GetAppLogDbByType can take it from whichever entry comes first.
    entry.app_log_db_ = app_log_db;
    FLOG_AS(INFO, "LoadCfg") << "play_type_:" << entry.play_type_
                             << ",play_log_db_:" << entry.play_log_db_
                             << ", app_log_db_:" << entry.app_log_db_;
    // A play type listed twice keeps its later row.
    next.play_type_cfgs[entry.play_type_] = std::move(entry);
  }
  if (next.play_type_cfgs.empty()) {
    if (on_empty == OnEmpty::kStopProcess) {
      LOG(FATAL) << "Check failed: play_type_cfgs_.empty() == false ";
    }
    throw std::invalid_argument("play_types lists no play type");
  }

  cfg.getConfig("play_types", "robot_num", next.robot_num);
  // Read as a number: 1 or more switches the phone login on, 0 or a negative value leaves it off.
  int login_by_phone = 0;
  cfg.getConfig("play_types", "login_by_phone", login_by_phone);
  next.login_by_phone = login_by_phone > 0;

  ReadContests(cfg, next.ready_contests);
  return next;
}

void PlayTypeCfgReader::LoadCfg(Configure* cfg) {
  // An empty list stops the process here, while a caller of Read that passes kThrow gets an
  // exception and still has its old tables.
  Install(Read(*cfg, tables_, OnEmpty::kStopProcess));
}

const std::string& PlayTypeCfgReader::GetPlayLogDbByType(int play_type) const {
  const type_cfg_t* entry = GetConfigByType(play_type);
  return entry ? entry->play_log_db_ : kNone;
}

const std::string& PlayTypeCfgReader::GetAppLogDbByType() const {
  const auto& types = tables_.play_type_cfgs;
  return types.empty() ? kNone : types.begin()->second.app_log_db_;
}

const PlayTypeCfgReader::type_cfg_t* PlayTypeCfgReader::GetConfigByType(int play_type) const {
  auto it = tables_.play_type_cfgs.find(play_type);
  // The pointer leads into the installed map, so it must not be kept across an Install.
  return it == tables_.play_type_cfgs.end() ? nullptr : &it->second;
}

std::string PlayTypeCfgReader::GetContestLogDbByType(int play_type) const {
  auto it = tables_.contest_type_cfgs.find(play_type);
  return it == tables_.contest_type_cfgs.end() ? std::string() : it->second.play_log_db_;
}
