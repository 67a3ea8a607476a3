// Loading a player's account from MySQL and writing its JSON text back.
#include <json/json.h>

#include <memory>
#include <regex>
#include <sstream>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/Player.h"

namespace MyStrJson {
// Members of the account's JSON text that the server reads and writes; any other member
// is carried through unchanged.
const char MYSTRJSON_LAST_RECORD_DAY[] = "record_day";  // day of the year of the last write
// For each of the three prefixes, the day and tab members are read back only when record_day is
// today's, while the rud member is read back whatever the day.
const char MYSTRJSON_DN_SCORE_CTRL_DAY[] = "dn_day";
const char MYSTRJSON_DN_SCORE_CTRL_TAB[] = "dn_tab";
const char MYSTRJSON_DN_SCORE_CTRL_RUD[] = "dn_rud";
const char MYSTRJSON_ZJH_SCORE_CTRL_DAY[] = "zjh_day";
const char MYSTRJSON_ZJH_SCORE_CTRL_TAB[] = "zjh_tab";
const char MYSTRJSON_ZJH_SCORE_CTRL_RUD[] = "zjh_rud";
const char MYSTRJSON_LYC_SCORE_CTRL_DAY[] = "lyc_day";
const char MYSTRJSON_LYC_SCORE_CTRL_TAB[] = "lyc_tab";
const char MYSTRJSON_LYC_SCORE_CTRL_RUD[] = "lyc_rud";
}  // namespace MyStrJson

namespace {

// The account's JSON text as an object, comments kept; false when it is not a JSON object.
bool ParseObject(const std::string& text, Json::Value* root) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // A bare number or an array also parses, so the type is checked as well: the callers look
  // members up by name, which JsonCpp allows only on an object. On false, root may already hold
  // something and must not be used as it is.
  return reader->parse(text.data(), text.data() + text.size(), root, &errors) &&
         root->isObject();
}

// Indented, one member per line, comments written back.
std::string Styled(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "   ";
  // Works together with collectComments in ParseObject: dropping either one would lose the
  // comments of the stored text at the next write.
  builder["commentStyle"] = "All";
  return Json::writeString(builder, root) + "\n";
}

// An absent member reads as null and so gives 0, as do a text such as "5" and a fraction such as
// 5.5; 5.0 counts as integral and gives 5.
int IntMember(const Json::Value& root, const char* key) {
  const Json::Value& v = root[key];
  return v.isIntegral() ? v.asInt() : 0;
}

// Counted from 0 in the server's local time zone: 1 January is 0, 1 February is 31, and 31
// December of a leap year is 365.
int DayOfYear(time_t when) {
  struct tm local;
  localtime_r(&when, &local);
  return local.tm_yday;
}

}  // namespace

// Returns -6 when the account row or the clubs cannot be read, -8 for a black account, otherwise
// 0. The order matters: the profit rate needs agent_id_ and the loss counters need str_json_, so
// both fields are filled before their loaders run.
int Player::LoadData() {
  DataLayer* db = DataLayer::getInstance();
  // The age of hide_time is worked out by MySQL against its own clock, so the hide_ test below
  // does not depend on this server's time.
  const std::string sql = Sprintf(
      "SELECT a.*, TIMESTAMPDIFF(SECOND,`hide_time`,NOW()) hide_time_t,`hide_open`, "
      "`free_delay` FROM `user` as a WHERE `Id` = %d;",
      uid_);
  auto rows = db->Query(sql);
  if (rows == nullptr || rows->RowCount() == 0) {
    FLOG(ERROR) << "read data failed,sql:" << sql;
    return -6;
  }
  card_count_ = static_cast<int>(rows->GetItemLong(0, "NumsCard2"));
  user_type_ = static_cast<int>(rows->GetItemLong(0, "user_type"));
  black_ = rows->GetItemLong(0, "status") == 1;
  last_share_time_ = static_cast<time_t>(rows->GetItemLong(0, "last_share"));
  str_json_ = rows->GetItemString(0, "strJson");
  // 86399 seconds is one second short of 24 hours: at an age of 86400 the player is no longer
  // hidden, even with hide_open still 1. A hide_time in the future gives a negative age, which
  // passes the test.
  hide_ = rows->GetItemLong(0, "hide_time_t") <= 86399 && rows->GetItemLong(0, "hide_open") == 1;
  delay_count_ = static_cast<int32_t>(rows->GetItemLong(0, "free_delay"));
  agent_id_ = static_cast<int>(rows->GetItemLong(0, "bind_agent"));

  LoadAgentProfitRate();
  LoadLossCounters();

  login_data_.set_platform(rows->GetItemString(0, "platform"));
  login_data_.set_device_id(rows->GetItemString(0, "device_id"));
  login_data_.set_ip(rows->GetItemString(0, "login_ip"));
  login_data_.set_gender(static_cast<int32_t>(rows->GetItemLong(0, "Sex")));
  login_data_.set_nickname(rows->GetItemString(0, "Nike"));
  login_data_.set_img_url(rows->GetItemString(0, "HeadImageUrl"));
  login_data_.set_wx_unionid(rows->GetItemString(0, "UnionId"));
  login_data_.set_mid(static_cast<int32_t>(uid_));

  // A reload starts clean: no button twice, no club the player has left.
  oper_options_.clear();
  club_info_.clear();
  // A black account stops here with its identity and counters filled, but with the options and
  // clubs left empty by the two clears above.
  if (black_) return -8;
  LoadPersonalSettings(rows->GetItemString(0, "personal_set"));
  return LoadClubs();
}

// The rate fetched here is kept until the next load; update_club_fund and insert_gold_log put this
// kept value into their fund changes rather than asking again.
void Player::LoadAgentProfitRate() {
  agent_profit_rate_ = get_agent_profit_rate(static_cast<int>(uid_), agent_id_);
  FLOG(INFO) << " agent_id_:" << agent_id_ << " agent_profit_rate:" << agent_profit_rate_;
}

// All counters start from zero, so whatever is not read back below stays 0 and nothing survives
// from an earlier load.
void Player::LoadLossCounters() {
  dn_ = zjh_ = lyc_ = LossCounters();
  Json::Value root;
  if (!ParseObject(str_json_, &root)) {
    // The counters are zero at this point, so the fresh text holds zeros and today's day number.
    // It replaces the unusable text in memory only; the row changes when Unload writes it.
    str_json_ = StrJsonWithCounters(true);
    return;
  }
  using namespace MyStrJson;
  // With a record_day of 99 read on day 100, a stored dn_day of 500, dn_tab of 200 and dn_rud of
  // 80 load as day 0, table 0 and round 80.
  if (IntMember(root, MYSTRJSON_LAST_RECORD_DAY) == DayOfYear(Now())) {
    dn_.day = IntMember(root, MYSTRJSON_DN_SCORE_CTRL_DAY);
    dn_.table = IntMember(root, MYSTRJSON_DN_SCORE_CTRL_TAB);
    zjh_.day = IntMember(root, MYSTRJSON_ZJH_SCORE_CTRL_DAY);
    zjh_.table = IntMember(root, MYSTRJSON_ZJH_SCORE_CTRL_TAB);
    lyc_.day = IntMember(root, MYSTRJSON_LYC_SCORE_CTRL_DAY);
    lyc_.table = IntMember(root, MYSTRJSON_LYC_SCORE_CTRL_TAB);
  }
  // Outside the day check on purpose of the data: a round value carries over from one day to the
  // next.
  dn_.round = IntMember(root, MYSTRJSON_DN_SCORE_CTRL_RUD);
  zjh_.round = IntMember(root, MYSTRJSON_ZJH_SCORE_CTRL_RUD);
  lyc_.round = IntMember(root, MYSTRJSON_LYC_SCORE_CTRL_RUD);
}

// With fresh false, the counters are laid over the members already in str_json_, which keeps those
// this code does not know. With fresh true, str_json_ is not looked at and the result holds just
// the ten members set below.
std::string Player::StrJsonWithCounters(bool fresh) const {
  Json::Value root(Json::objectValue);
  // Text that is not a JSON object (none, a bare number, an array) becomes a fresh object.
  if (!fresh && !ParseObject(str_json_, &root)) root = Json::Value(Json::objectValue);
  using namespace MyStrJson;
  root[MYSTRJSON_LAST_RECORD_DAY] = DayOfYear(Now());
  root[MYSTRJSON_DN_SCORE_CTRL_DAY] = dn_.day;
  root[MYSTRJSON_DN_SCORE_CTRL_TAB] = dn_.table;
  root[MYSTRJSON_DN_SCORE_CTRL_RUD] = dn_.round;
  root[MYSTRJSON_ZJH_SCORE_CTRL_DAY] = zjh_.day;
  root[MYSTRJSON_ZJH_SCORE_CTRL_TAB] = zjh_.table;
  root[MYSTRJSON_ZJH_SCORE_CTRL_RUD] = zjh_.round;
  root[MYSTRJSON_LYC_SCORE_CTRL_DAY] = lyc_.day;
  root[MYSTRJSON_LYC_SCORE_CTRL_TAB] = lyc_.table;
  root[MYSTRJSON_LYC_SCORE_CTRL_RUD] = lyc_.round;
  return Styled(root);
}

// Takes one-digit pairs out of free text: "(1,2),(3,4)" adds {1,2} and then {3,4}, while "(10,2)"
// is passed over because each side must be a single digit. The caller empties oper_options_ first,
// as the pairs are added to what is there.
void Player::LoadPersonalSettings(const std::string& text) {
  // The shortest pair, such as "(1,2)", has five characters, so a shorter text cannot hold one.
  if (text.size() <= 4) return;
  static const std::regex kPair("\\(\\d,\\d\\)");
  static const std::regex kDigit("\\d");
  for (std::sregex_iterator it(text.begin(), text.end(), kPair), end; it != end; ++it) {
    // The inner iterator points into this string, so it needs a named copy that outlives the loop
    // over its digits.
    const std::string match = it->str();
    std::vector<int> pair;
    for (std::sregex_iterator d(match.begin(), match.end(), kDigit); d != end; ++d) {
      pair.push_back(d->str()[0] - '0');
    }
    if (pair.size() == 2) add_oper_options(pair);
  }
}

// A player without clubs is a success and returns 0; only a failed query or a bad league lookup
// gives -6. The LEFT JOIN keeps a membership whose club row is absent, with the club's columns
// null.
int Player::LoadClubs() {
  DataLayer* db = DataLayer::getInstance();
  const std::string sql = Sprintf(
      "SELECT `club_members`.`position`,`club_members`.`club_id`,`creater_mid`,"
      "`allow_other_create`, `allow_other_search`, `club_name`, `league_id`, `club_type` FROM "
      "`club_members` LEFT JOIN `club` ON `club_members`.`club_id` = `club`.`club_id` WHERE "
      "`club_members`.`mid` = %d; ",
      uid_);
  auto rows = db->Query(sql);
  if (rows == nullptr) {
    FLOG_AS(ERROR, "LoadData") << "read data failed,sql:" << sql;
    return -6;
  }
  for (size_t i = 0; i < rows->RowCount(); ++i) {
    club_info_t club;
    club.club_id = static_cast<int>(rows->GetItemLong(i, "club_id"));
    club.club_type = static_cast<int>(rows->GetItemLong(i, "club_type"));
    club.creater_mid = static_cast<int>(rows->GetItemLong(i, "creater_mid"));
    club.allow_oc = rows->GetItemLong(i, "allow_other_create") != 0;
    club.allow_os = rows->GetItemLong(i, "allow_other_search") != 0;
    club.club_name = rows->GetItemString(i, "club_name");
    club.position = static_cast<int>(rows->GetItemLong(i, "position"));
    club.league_id = static_cast<int>(rows->GetItemLong(i, "league_id"));
    // A league_id of 0 means no lookup, and the club keeps its default league fields. Each club in
    // a league costs one further query.
    if (club.league_id > 0) {
      const std::string league_sql = Sprintf(
          "select `league_room_perm`, `creater_clubid`, `name` from `club_league` where "
          "`league_id`=%d",
          club.league_id);
      auto league = db->Query(league_sql);
      // Exactly one league row is expected. None or several end the whole load, and the clubs
      // handled before this one stay in club_info_.
      if (league == nullptr || league->RowCount() != 1) {
        FLOG_AS(ERROR, "LoadData") << "read data failed,sql:" << league_sql;
        return -6;
      }
      club.league_name = league->GetItemString(0, "name");
      club.league_room_perm = static_cast<int>(league->GetItemLong(0, "league_room_perm"));
      club.league_creater_clubid = static_cast<int>(league->GetItemLong(0, "creater_clubid"));
    }
    // Keyed by club, so a second row for the same club replaces the first.
    club_info_[club.club_id] = club;
  }
  return 0;
}

// Rebuilds the text from the current counters before saving it. It relies on LoadData having read
// the row: the members this code does not know come only from the str_json_ kept since then.
int Player::Unload() {
  str_json_ = StrJsonWithCounters(false);
  DataLayer* db = DataLayer::getInstance();
  // The JSON text is full of quotes and may hold any characters, so it is escaped before it goes
  // between the SQL quotes. The escaped temporary lives until the whole statement has run, which
  // keeps its c_str() valid for Sprintf.
  db->Exec(Sprintf("UPDATE `user` SET `strJson`='%s' WHERE `Id` = %d;",
                   db->Escape(str_json_).c_str(), uid_));
  return 0;
}
