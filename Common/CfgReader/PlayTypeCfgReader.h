#pragma once
// The play types of the global configuration file (element play_types) with the log
// databases that every log statement of a room names, and the contest list (element
// contest).

#include <map>
#include <string>

#include "vantor2/singleton.h"

class Configure;

struct ContestXML {
  int contest_id = 0;
  int contest_count = 0;
};

class PlayTypeCfgReader : public Singleton<PlayTypeCfgReader, DefaultBuilder<PlayTypeCfgReader>> {
 public:
  struct type_cfg_t {
    int play_type_ = 0;
    std::string play_log_db_;  // schema of this play type's play log
    std::string app_log_db_;   // schema of the application log, the same for every entry
  };

  // Everything the reader holds; one load replaces it as a whole.
  struct Tables {
    std::map<int, type_cfg_t> play_type_cfgs;
    std::map<int, type_cfg_t> contest_type_cfgs;  // nothing fills it
    int robot_num = 0;
    bool login_by_phone = false;
    std::map<int, ContestXML> ready_contests;  // by contest id
  };

  // What a play_types section without any play type does: at start-up the server cannot
  // run and stops; a reload must fail and keep the running tables.
  enum class OnEmpty { kStopProcess, kThrow };

  PlayTypeCfgReader() = default;

  // Start-up load from `cfg` (the global configuration). Throws std::invalid_argument
  // ("ASSERT(play_types == nullptr)", or for a row without type, play_log_db,
  // contest_id or contest_count) and then changes nothing; stops the process when
  // play_types lists no play type.
  void LoadCfg(Configure* cfg);

  // What a load of `cfg` over `current` gives, without installing it. A missing contest
  // section keeps the current contests.
  static Tables Read(const Configure& cfg, const Tables& current, OnEmpty on_empty);
  void Install(Tables tables) { tables_ = std::move(tables); }
  const Tables& GetTables() const { return tables_; }

  // The play-log schema of a play type; an empty text when the type is not configured.
  // Valid until the next load.
  const std::string& GetPlayLogDbByType(int play_type) const;
  // The application-log schema (that of the smallest play type); empty without types.
  const std::string& GetAppLogDbByType() const;
  // The entry of a play type, or null.
  const type_cfg_t* GetConfigByType(int play_type) const;
  std::string GetContestLogDbByType(int play_type) const;
  const std::map<int, type_cfg_t>& GetAllGameCfgs() const { return tables_.play_type_cfgs; }
  int RobotNum() const { return tables_.robot_num; }
  bool LoginByPhone() const { return tables_.login_by_phone; }
  const std::map<int, ContestXML>& GetReadyContests() const { return tables_.ready_contests; }

 private:
  Tables tables_;
};
