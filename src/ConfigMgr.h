#pragma once
// The server's configuration: the application file "cfg.xml" in the working directory
// and the global file it names (cfg/path), with the settings and tables read from them.
// Reached everywhere as ConfigMgr::getInstance().

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "vantor2/singleton.h"

class Configure;

// The limits of one VIP level.
struct vip_cfg {
  int32_t room_limit = 1;     // rooms a player of the level may hold at once
  int32_t remark_limit = 40;  // player remarks allowed
};

class ConfigMgr : public Singleton<ConfigMgr, DefaultBuilder<ConfigMgr>> {
 public:
  ConfigMgr();
  virtual ~ConfigMgr();

  // Loads both files and everything read from them: at start-up (`is_update` false) and
  // on the administrator's "load cfg" (true). All of it is read into new objects first
  // and installed only when every part is valid, so a failed load keeps the previous
  // configuration whole and runs no listener. After a successful reload the listeners
  // run in registration order, then the gateway connector links any listed gateway it
  // has no link to. Returns 0, or -1 after logging "exception:=" and the
  // reason. A global file without any play type stops the process at start-up and
  // fails a reload.
  int32_t Load(bool is_update);

  // Registers a function run after every successful reload.
  void AddListener(std::function<void()> listener);

  // The application configuration, for the settings other parts read themselves. Never
  // null; finds nothing before the first successful load. Valid until the next load.
  Configure* GetAppCfg() const { return app_cfg_.get(); }

  int32_t GetSID() const { return settings_.sid; }
  bool OnlyMemberCanEnter() const { return settings_.only_member_enter; }
  int32_t GetLeagueCost() const { return settings_.league_cost; }
  int32_t GetHideCost() const { return settings_.hide_cost; }
  std::string GetAppDB() const { return settings_.app_db; }

  // The limits of a VIP level. An unknown level is logged ("vip level:=") and gets the
  // lowest configured level's limits (the defaults when no level is configured); never
  // null. Valid until the next load.
  const vip_cfg* GetVipCfg(int32_t level) const;
  // The cost of a chat type; 0, logged ("chat_cost_ type:="), when it is not configured.
  int32_t GetChatCost(int32_t type) const;
  // The service-fee rate of a big blind, matched on its one-decimal value; 0, logged
  // ("game_cost_ bb:="), when it is not configured.
  int32_t GetGameCost(decimal_double bb) const;
  // Chat type -> cost; valid until the next load.
  const std::map<int32_t, int32_t>& GetAllChatCost() const { return settings_.chat_cost; }

  // How many days the rows of money changes and of credits owed are kept before they may be
  // pruned (cfg.xml `money_rows` `retention_days`, 7 by default; below 1 none is pruned):
  // MoneyRowsPruner.
  int32_t GetMoneyRowsRetentionDays() const { return settings_.money_rows_retention_days; }

  // Settings of the official club rooms.
  int32_t GetOfficialClubRoomLimit() const { return settings_.official_club_room_limit; }
  int32_t GetOfficialClubRoomLimitOneType() const { return settings_.one_type_room_limit; }
  int32_t GetOfficialClubRoomLimitOneTypeGold() const { return settings_.one_type_room_limit_gold; }
  bool OfficialClubRoomCheckIp() const { return settings_.check_ip; }
  std::string GetOfficialCreateRoomSb() const { return settings_.official_create_room_sb; }
  std::string GetOfficialCreateGoldRoomSb() const { return settings_.official_create_gold_room_sb; }
  std::string GetOfficialClubHundredRoomBase() const { return settings_.hundred_room_base; }
  std::string GetOfficialClubHundredRoomName() const { return settings_.hundred_room_name; }
  // No setting names the hundred-player system banker: empty and 0.
  std::string GetOfficialClubHundredSysDealerName() const {
    return settings_.hundred_room_sys_dealer_name;
  }
  int32_t GetOfficialClubHundredSysDealerId() const { return settings_.hundred_room_sys_dealer_id; }

 private:
  // Everything read from the two files; one load replaces it as a whole.
  struct Settings {
    int32_t sid = 0;
    bool only_member_enter = false;
    int32_t league_cost = 0;
    int32_t hide_cost = 0;
    std::string app_db;
    std::map<int32_t, vip_cfg> vip;
    std::map<int32_t, int32_t> chat_cost;
    std::map<decimal_double, int32_t> game_cost;
    int32_t max_cost = 0;  // read and logged only
    int32_t official_club_room_limit = 0;
    int32_t one_type_room_limit = 0;
    int32_t one_type_room_limit_gold = 0;
    bool check_ip = false;
    std::string official_create_room_sb;
    std::string official_create_gold_room_sb;
    std::string hundred_room_base;
    std::string hundred_room_name;
    std::string hundred_room_sys_dealer_name;
    int32_t hundred_room_sys_dealer_id = 0;
    int32_t hundred_room_gold_type = 0;
    int32_t money_rows_retention_days = 7;
  };

  // Reads the application file's settings over `s` (absent ones keep their value).
  static void LoadAppCfg(const Configure& app, Settings& s);
  // The three tables of the global file; each throws when its section is missing.
  static void ReadVipCfg(const Configure& global, Settings& s);
  static void ReadChatCostCfg(const Configure& global, Settings& s);
  static void ReadGameCostCfg(const Configure& global, Settings& s);
  // Reads and installs everything; throws on the first invalid part, installing nothing.
  void Load_(bool is_update);

  std::unique_ptr<Configure> app_cfg_;
  std::unique_ptr<Configure> global_cfg_;
  std::vector<std::function<void()>> listeners_;
  Settings settings_;
};
