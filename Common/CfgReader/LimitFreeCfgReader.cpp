/*
 * Loads the limit-free period: its switch and type, its first and last day and its daily windows.
 * Everything is parsed into a copy of the current settings, which replaces them in the last step,
 * so a bad date or an incomplete window leaves the old period in force.
 */
#include "Common/CfgReader/LimitFreeCfgReader.h"

#include <tinyxml.h>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <cstdio>
#include <stdexcept>

#include "Common/CfgReader/xml_attributes.h"
#include "Common/func_log.h"
#include "vantor2/configure.h"

namespace {

// Gives every parse failure the same exception type, with the attribute's name and text in the
// message, so the caller of LoadCfg handles a bad date like a missing attribute.
boost::gregorian::date ParseDate(const std::string& text, const char* name) {
  try {
    return boost::gregorian::from_string(text);
  } catch (const std::exception&) {
    throw std::invalid_argument(std::string("limit ") + name + " is not a date: " + text);
  }
}

}  // namespace

int LimitFreeCfgReader::DaySeconds(const std::string& clock) {
  // At most five digits each, so hours * 3600 cannot overflow.
  int hour = 0;
  int minute = 0;
  // The zeros set above remain for a part that does not match. "08:30" gives 8 * 3600 + 30 * 60 =
  // 30600, and "8" alone gives 28800.
  std::sscanf(clock.c_str(), "%5d:%5d", &hour, &minute);
  return hour * 3600 + minute * 60;
}

void LimitFreeCfgReader::LoadCfg(Configure* cfg) {
  const TiXmlElement* node = cfgreader::RequiredSection(*cfg, "limit", "ASSERT(node == nullptr)");
  // Starting from the current settings is what lets an absent attribute keep its value.
  LimitFreeCfg next = limit_free_cfg_;
  cfg->getConfig("limit", "enable", next.enable_);
  cfg->getConfig("limit", "type", next.type_);
  cfg->getConfig("limit", "forbid_player_cfo", next.forbid_player_cfo_);
  // One text for both dates, so a period without end_date ends on its first day.
  std::string date;
  cfg->getConfig("limit", "begin_date", date);
  next.begin_date_ = ParseDate(date, "begin_date");
  cfg->getConfig("limit", "end_date", date);
  next.end_date_ = ParseDate(date, "end_date");
  FLOG(INFO) << "enable:" << next.enable_ << ",type:" << next.type_
             << ",forbid_player_cfo:" << next.forbid_player_cfo_ << ",begin:" << next.begin_date_
             << ",end:" << next.end_date_;
  // The type is checked after the log line above, so the log shows the offending value before the
  // process stops.
  if (next.type_ != LimitFreeCfg::emType_AllEnable &&
      next.type_ != LimitFreeCfg::emType_AgencyEnable) {
    LOG(FATAL) << "Check failed: limit_free_cfg_.type_ == LimitFreeCfg::emType_AllEnable || "
                  "limit_free_cfg_.type_ == LimitFreeCfg::emType_AgencyEnable ";
  }
  cfg->getConfig("limit", "desc", next.desc_);

  // Unlike the attributes, the windows are replaced and not merged: a section without rows leaves
  // the period with no window.
  next.items_.clear();
  for (const TiXmlElement& row : cfgreader::Rows(node)) {
    LimitFreeCfg::Item_t item;
    item.week_day_ = cfgreader::RequiredInt(row, "weekday");
    std::string begin = cfgreader::RequiredText(row, "begin_time");
    std::string end = cfgreader::RequiredText(row, "end_time");
    item.begin_daysec_ = DaySeconds(begin);
    item.end_daysec_ = DaySeconds(end);
    next.items_.push_back(item);
    FLOG(INFO) << "week_day:" << item.week_day_ << ",begin_time:" << begin << ",end_time:" << end;
  }
  limit_free_cfg_ = std::move(next);
}
