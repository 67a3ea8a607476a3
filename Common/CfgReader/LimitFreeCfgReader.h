#pragma once
// The limit-free period: a calendar period and daily time windows during which rooms
// cost nothing, for everybody or for agents only. This server loads none, so the period
// is never on unless LoadCfg is called.

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <string>
#include <vector>

#include "vantor2/singleton.h"

class Configure;

struct LimitFreeCfg {
  enum emType { emType_AllEnable = 1, emType_AgencyEnable = 2 };

  // One daily window; both ends inclusive.
  struct Item_t {
    int week_day_ = 0;      // 0 every day, else Monday 1 .. Sunday 7
    int begin_daysec_ = 0;  // seconds since local midnight
    int end_daysec_ = 0;
  };

  bool enable_ = false;
  int type_ = 0;                       // emType: who plays free
  boost::gregorian::date begin_date_;  // first day of the period (not a date until loaded)
  boost::gregorian::date end_date_;    // last day of the period
  std::string desc_;                   // description sent to clients
  bool forbid_player_cfo_ = false;     // read, used by nothing
  std::vector<Item_t> items_;
};

class LimitFreeCfgReader
    : public Singleton<LimitFreeCfgReader, DefaultBuilder<LimitFreeCfgReader>> {
 public:
  LimitFreeCfgReader() = default;

  // Loads the section limit of `cfg`; an attribute of the section that is absent keeps
  // its value, and end_date defaults to begin_date. Throws std::invalid_argument
  // ("ASSERT(node == nullptr)", an unreadable date, a window lacking weekday,
  // begin_time or end_time) and then changes nothing; stops the process when the type
  // is neither 1 nor 2.
  void LoadCfg(Configure* cfg);

  // Seconds since midnight of a "%d:%d" clock time (hours and minutes, each 0 when it
  // does not read; text after the minutes is ignored).
  static int DaySeconds(const std::string& clock);

  // Valid until the next load.
  const LimitFreeCfg& GetLimitCfg() const { return limit_free_cfg_; }

 private:
  LimitFreeCfg limit_free_cfg_;
};
