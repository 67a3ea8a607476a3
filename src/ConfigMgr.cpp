/*
 * Builds a full replacement configuration from the two XML files and swaps it in only when it is
 * complete. Load turns a std::exception into a log line and -1. Load_ does the work: it passes one
 * draft Settings through the readers, which overwrite it, then moves the draft, both files and the
 * tables of the two reader singletons into place. The lookups at the end read settings_ alone.
 */
#include "src/ConfigMgr.h"

#include <tinyxml.h>

#include <cstdlib>
#include <stdexcept>

#include "Common/CfgReader/ClientVerCfgReader.h"
#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/CfgReader/xml_attributes.h"
#include "Common/GwConnector.h"
#include "Common/func_log.h"
#include "vantor2/configure.h"

namespace {

const char kAppCfgFile[] = "cfg.xml";

// Throws with the same text it logs, so the reason appears twice in the log: here and again in
// Load's catch.
std::unique_ptr<Configure> LoadFile(const std::string& path, const char* failure) {
  auto cfg = std::make_unique<Configure>();
  if (cfg->Load(path) != 0) {
    FLOG_AS(ERROR, "Load") << failure;
    throw std::runtime_error(failure);
  }
  return cfg;
}

}  // namespace

ConfigMgr::ConfigMgr()
    : app_cfg_(std::make_unique<Configure>()), global_cfg_(std::make_unique<Configure>()) {}

// Defined here because the header only forward-declares Configure, and unique_ptr needs the
// complete type to delete it.
ConfigMgr::~ConfigMgr() = default;

void ConfigMgr::AddListener(std::function<void()> listener) {
  listeners_.push_back(std::move(listener));
}

int32_t ConfigMgr::Load(bool is_update) {
  try {
    Load_(is_update);
    FLOG(INFO) << "";
    if (is_update) {
      // Load_ has already installed the new values, so a listener calling the getters sees them.
      // The start-up load skips this step.
      for (const auto& listener : listeners_) listener();
      // A gateway whose link could not be made before gets another chance.
      GwConnector::getInstance()->ConnectAll();
    }
    FLOG(INFO) << "ConfigMgr::Update UpdateCfgOver";
    return 0;
  } catch (const std::exception& e) {
    FLOG(ERROR) << "exception:=" << e.what();
    return -1;
  }
}

void ConfigMgr::Load_(bool is_update) {
  std::unique_ptr<Configure> app = LoadFile(kAppCfgFile, "app_cfg_ load error");
  std::string global_path;
  app->getConfig("cfg", "path", global_path);
  std::unique_ptr<Configure> global = LoadFile(global_path, "global_cfg_ local error");

  // Starting from the current settings, not from the defaults, is what lets a missing entry keep
  // its last value: retention_days loaded as 30 and then removed from the file stays 30 after a
  // reload.
  Settings next = settings_;
  LoadAppCfg(*app, next);
  ReadVipCfg(*global, next);
  ReadChatCostCfg(*global, next);
  ReadGameCostCfg(*global, next);
  ClientVerCfgReader* versions = ClientVerCfgReader::getInstance();
  // Read is given the current values and returns new ones; the singletons are handed them only at
  // Install below, once both reads have succeeded.
  ClientMinVersion next_versions = ClientVerCfgReader::Read(*app, versions->GetMinVersion());
  PlayTypeCfgReader* play_types = PlayTypeCfgReader::getInstance();
  PlayTypeCfgReader::Tables next_play_types = PlayTypeCfgReader::Read(
      *global, play_types->GetTables(),
      is_update ? PlayTypeCfgReader::OnEmpty::kThrow : PlayTypeCfgReader::OnEmpty::kStopProcess);

  // Everything is valid: install it all at once.
  app_cfg_ = std::move(app);
  global_cfg_ = std::move(global);
  settings_ = std::move(next);
  versions->Install(std::move(next_versions));
  play_types->Install(std::move(next_play_types));
}

void ConfigMgr::LoadAppCfg(const Configure& app, Settings& s) {
  app.getConfig("APP", "SID", s.sid);
  app.getConfig("DB", "app_db", s.app_db);
  app.getConfig("club", "only_member_enter", s.only_member_enter);
  app.getConfig("club", "official_club_room_limit", s.official_club_room_limit);
  app.getConfig("club", "official_create_room_sb", s.official_create_room_sb);
  app.getConfig("club", "one_type_room_limit", s.one_type_room_limit);
  app.getConfig("club", "one_type_room_limit_gold", s.one_type_room_limit_gold);
  app.getConfig("cost", "league_cost", s.league_cost);
  app.getConfig("cost", "hide_cost", s.hide_cost);
  app.getConfig("club", "check_ip", s.check_ip);
  app.getConfig("hundred", "hundred_room_base", s.hundred_room_base);
  app.getConfig("hundred", "hundred_room_name", s.hundred_room_name);
  app.getConfig("club", "official_create_gold_room_sb", s.official_create_gold_room_sb);
  app.getConfig("money_rows", "retention_days", s.money_rows_retention_days);
  FLOG(INFO) << "official_create_room_sb_:" << s.official_create_room_sb
             << " hundred_room_base:" << s.hundred_room_base
             << " hundred_room_name:" << s.hundred_room_name
             << " hundred_room_sysdealer_name:" << s.hundred_room_sys_dealer_name
             << " hundred_room_sys_dealer_id:" << s.hundred_room_sys_dealer_id
             << " hundred_room_gole_type:" << s.hundred_room_gold_type
             << " official_create_gold_room_sb:" << s.official_create_gold_room_sb
             << " one_type_room_limit_gold:" << s.one_type_room_limit_gold;
}

void ConfigMgr::ReadVipCfg(const Configure& global, Settings& s) {
  const TiXmlElement* section =
      cfgreader::RequiredSection(global, "vip_cfg", "ASSERT(limit == nullptr)");
  // Tables are rebuilt from nothing, unlike the single settings: a level dropped from the file
  // disappears.
  s.vip.clear();
  for (const TiXmlElement& row : cfgreader::Rows(section)) {
    int32_t level = cfgreader::RequiredInt(row, "level");
    vip_cfg& entry = s.vip[level];
    // A missing limit takes the struct default, not the previous load's value: a row with level 2
    // and only room_limit 5 gives 5 and 40. A repeated level overwrites both limits of the earlier
    // row.
    entry.room_limit = cfgreader::OptionalInt(row, "room_limit", vip_cfg().room_limit);
    entry.remark_limit = cfgreader::OptionalInt(row, "remark_limit", vip_cfg().remark_limit);
    FLOG(INFO) << "vip level:" << level << "  room_limit:" << entry.room_limit
               << "  remark_limit:" << entry.remark_limit;
  }
}

void ConfigMgr::ReadChatCostCfg(const Configure& global, Settings& s) {
  const TiXmlElement* section = cfgreader::RequiredSection(global, "chat_cost", "ReadChatCostCfg");
  s.chat_cost.clear();
  for (const TiXmlElement& row : cfgreader::Rows(section)) {
    int32_t type = cfgreader::RequiredInt(row, "type");
    int32_t cost = cfgreader::RequiredInt(row, "cost");
    // With a repeated type the last row wins.
    s.chat_cost[type] = cost;
    FLOG(INFO) << "type:" << type << "  cost:" << cost;
  }
}

void ConfigMgr::ReadGameCostCfg(const Configure& global, Settings& s) {
  global.getConfig("game_cost", "max_cost", s.max_cost);
  const TiXmlElement* section = cfgreader::RequiredSection(global, "game_cost", "ReadGameCostCfg");
  s.game_cost.clear();
  for (const TiXmlElement& row : cfgreader::Rows(section)) {
    decimal_double bb = std::strtod(cfgreader::RequiredText(row, "bb").c_str(), nullptr);
    int32_t rate = cfgreader::RequiredInt(row, "cost_rate");
    // The key has the type GetGameCost searches by, and the lookup needs an equal key: with rows
    // for 1 and 2 only, asking for 1.5 finds nothing.
    s.game_cost[bb] = rate;
    FLOG(INFO) << "bb:" << bb << "  cost:" << rate;
  }
  FLOG(INFO) << "max_cost:" << s.max_cost;
}

const vip_cfg* ConfigMgr::GetVipCfg(int32_t level) const {
  auto it = settings_.vip.find(level);
  if (it != settings_.vip.end()) return &it->second;
  FLOG(WARNING) << "vip level:=" << level;
  static const vip_cfg kDefaults;
  // The map is ordered by level, so begin() is the lowest: with levels 1 and 3 configured, both 2
  // and 9 get level 1's limits. kDefaults is static so that the returned pointer outlives the
  // call.
  return settings_.vip.empty() ? &kDefaults : &settings_.vip.begin()->second;
}

int32_t ConfigMgr::GetChatCost(int32_t type) const {
  auto it = settings_.chat_cost.find(type);
  if (it != settings_.chat_cost.end()) return it->second;
  FLOG(WARNING) << "chat_cost_ type:=" << type;
  return 0;
}

int32_t ConfigMgr::GetGameCost(decimal_double bb) const {
  auto it = settings_.game_cost.find(bb);
  if (it != settings_.game_cost.end()) return it->second;
  FLOG(WARNING) << "game_cost_ bb:=" << bb;
  return 0;
}
