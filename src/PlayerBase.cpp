/*
 * Ties the day's counters to the local date of a replaceable clock, clearing them when the date
 * moves on, and merges two friend lists into one set through a loader that holds the player's id.
 */
#include "src/PlayerBase.h"

#include "db/DataLayer.h"

PlayerBase::PlayerBase(uid_type uid, int32_t type)
    : uid_(uid),
      type_(type),
      roleinfo_(),
      friends_([uid](std::set<uid_type>*& data) { return LoadFriends(uid, data); }),
      clock_([] { return time(nullptr); }) {
  today_data_.Clear();
}

PlayerBase::~PlayerBase() = default;

uint32_t PlayerBase::LocalDate(time_t when) {
  struct tm local;
  localtime_r(&when, &local);
  return static_cast<uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 +
                               local.tm_mday);
}

PlayerData& PlayerBase::GetPlayerData() {
  const uint32_t today = LocalDate(Now());
  if (today_data_.yday() != today) {
    // Clear wipes the stored date too, so the new one is set after it.
    today_data_.Clear();
    today_data_.set_yday(today);
  }
  return today_data_;
}

bool PlayerBase::LoadFriends(uid_type mid, std::set<uid_type>* friends) {
  DataLayer* db = DataLayer::getInstance();
  db->GetFriends(mid, *friends);
  db->GetPokerFriends(mid, *friends);
  return true;
}
