/*
 * Keeps one record in online_records_ for each tracked player between log-in and log-out.
 * CheckPlayer reads the identity number from the data layer and decides whether OnLogIn opens a
 * record. OnLogOut closes it and stores the text "seconds,log-out time", which the next OnLogIn
 * reads back to continue the day's count. ReCheckPlayer applies the same age test to end tracking,
 * and Notify carries the notices to the platform. Until init turns the switch on, the two check
 * methods change nothing.
 */
#include "plugin/AntiAddiction.h"

#include <cstdlib>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/PlayerInterface.h"
#include "vantor2/platform_wrapper.h"
#include "vantor2/stream.h"
#include "vantor2/tcphandler_wrapper.h"

namespace {

// The decimal number in `text` from `pos`, `len` characters; 0 when they do not read.
int Digits(const std::string& text, size_t pos, size_t len) {
  // substr throws when `pos` lies past the end, so the length of the text must be checked before
  // the call, as both users of IsMinor do here.
  const std::string part = text.substr(pos, len);
  char* end = nullptr;
  const long value = std::strtol(part.c_str(), &end, 10);
  return end == part.c_str() ? 0 : static_cast<int>(value);
}

// A stored number, whole or not at all.
bool ReadNumber(const std::string& text, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so a text with a remainder, such as "12x",
  // is refused.
  return *end == '\0';
}

// The calendar day of a Unix time counted at UTC+8.
long DayAtUtc8(time_t t) { return static_cast<long>((t + 28800) / 86400); }

}  // namespace

int AntiAddiction::init(vantor2::TcpHanlderWrapper* gateway, bool open, const RoomClock& clock) {
  gateway_ = gateway;
  open_anti_addiction_ = open;
  clock_ = &clock;
  return 0;
}

bool AntiAddiction::IsMinor(const std::string& identity, time_t now) {
  struct tm birthday {};
  // tm_year counts from 1900 and tm_mon from 0: a birth in 2004 gives 2004 + 18 - 1900 = 122.
  // mktime normalises a day the target year lacks, so 29 February 2004 comes of age on 1 March
  // 2022.
  birthday.tm_year = Digits(identity, 6, 4) + 18 - 1900;
  birthday.tm_mon = Digits(identity, 10, 2) - 1;
  birthday.tm_mday = Digits(identity, 12, 2);
  birthday.tm_isdst = -1;
  return now < mktime(&birthday);
}

void AntiAddiction::CheckPlayer(PlayerInterface* player) {
  if (!open_anti_addiction_) return;
  if (player == nullptr) {
    FLOG(ERROR) << "no player";
    return;
  }
  const uid_type mid = player->GetUID();
  PlayerBaseInfo info;
  if (DataLayer::getInstance()->GetPlayerBaseInfo(mid, info) != 0) {
    FLOG(ERROR) << "GetPlayerBaseInfo ERROR mid:" << mid;
    return;
  }
  if (info.new_identity.size() < kIdentityLength) {
    Notify(kCmdNoIdentity, mid, nullptr);
    OnLogIn(mid);
  } else if (IsMinor(info.new_identity, clock_->WallNow())) {
    OnLogIn(mid);
  }
}

void AntiAddiction::ReCheckPlayer(uid_type mid) {
  LOG(ERROR) << "AntiAddiction::ReCheckPlayer mid:" << mid;
  if (!open_anti_addiction_) return;
  PlayerBaseInfo info;
  if (DataLayer::getInstance()->GetPlayerBaseInfo(mid, info) != 0) {
    LOG(ERROR) << "AntiAddiction::ReCheckPlayer GetPlayerBaseInfo ERROR mid:" << mid;
    return;
  }
  if (info.new_identity.size() < kIdentityLength) return;
  if (IsMinor(info.new_identity, clock_->WallNow())) return;
  // OnLogOut returns at once for a player without a record; the notice below goes out either way.
  OnLogOut(mid);
  Notify(kCmdAdult, mid, nullptr);
}

void AntiAddiction::OnLogIn(uid_type mid) {
  Info info;
  info.logintime = static_cast<int32_t>(clock_->WallNow());
  std::string stored;
  DataLayer::getInstance()->GetOnlineTime(mid, stored);
  const size_t comma = stored.find(',');
  long online = 0;
  long logout = 0;
  // Exactly one comma and two whole numbers are required; otherwise counting starts at 0. With
  // "1200,100000" and a log-in at 103600, the break is 3600 s and both times fall on day 1, so
  // 1200 s carry over.
  if (comma != std::string::npos && stored.find(',', comma + 1) == std::string::npos &&
      ReadNumber(stored.substr(0, comma), &online) &&
      ReadNumber(stored.substr(comma + 1), &logout) && info.logintime >= logout &&
      info.logintime - logout <= kBreakSeconds && DayAtUtc8(info.logintime) == DayAtUtc8(logout)) {
    info.onlinetime = static_cast<int32_t>(online);
    info.logouttime = static_cast<int32_t>(logout);
  }
  // emplace leaves an existing record untouched, so a repeated log-in reports the time already
  // kept and does not restart the count.
  const Info& kept = online_records_.emplace(mid, info).first->second;
  Notify(kCmdTracked, mid, &kept.onlinetime);
}

void AntiAddiction::OnLogOut(uid_type mid) {
  auto it = online_records_.find(mid);
  if (it == online_records_.end()) return;
  const time_t now = clock_->WallNow();
  const time_t midnight = GetDayBeginTs(now);
  // With 1200 s carried over, a stay from 10:00 to 10:30 stores 3000. A stay from 23:00 to 00:30
  // stores 1800, and the carried time is dropped because it belongs to the day before.
  const long online = it->second.logintime >= midnight
                          ? static_cast<long>(now) + it->second.onlinetime - it->second.logintime
                          : static_cast<long>(now - midnight);
  DataLayer::getInstance()->SetOnlineTime(mid, std::to_string(online) + "," + std::to_string(now));
  online_records_.erase(it);
}

int32_t AntiAddiction::GetPlayerOnlineTime(uid_type mid) const {
  auto it = online_records_.find(mid);
  if (it == online_records_.end()) return 0;
  return static_cast<int32_t>(clock_->WallNow()) + it->second.onlinetime - it->second.logintime;
}

void AntiAddiction::Notify(int16_t cmd, uid_type mid, const int32_t* seconds) {
  if (gateway_ == nullptr) {
    FLOG(ERROR) << "no link, cmd:=" << cmd << ", mid:=" << mid;
    return;
  }
  vantor2::Stream notice(cmd);
  notice.Write(static_cast<uint32_t>(mid));
  if (seconds != nullptr) notice.Write(*seconds);
  notice.End();
  gateway_->SendTo(notice.GetNativeStream());
}
