/*
 * Keeps one process-wide table from play type to a room maker and an option check. Registration
 * fills it, and making a room or checking options looks the entry up at that moment, so a kind
 * must be registered before either call.
 */
#include "src/RoomKinds.h"

#include <map>
#include <utility>

#include "Common/func_log.h"

namespace {

struct Kind {
  RoomKinds::Maker make;
  RoomKinds::OptionCheck check;
};

// Built on first use, so registrations running during static initialisation still find a
// constructed map.
std::map<int, Kind>& Kinds() {
  static std::map<int, Kind> kinds;
  return kinds;
}

const Kind* Find(int play_type) {
  auto it = Kinds().find(play_type);
  return it == Kinds().end() ? nullptr : &it->second;
}

}  // namespace

void RoomKinds::Register(int play_type, Maker make, OptionCheck check) {
  Kinds()[play_type] = Kind{std::move(make), std::move(check)};
}

void RoomKinds::Unregister(int play_type) { Kinds().erase(play_type); }

bool RoomKinds::Has(int play_type) { return Find(play_type) != nullptr; }

std::unique_ptr<RoomInterface> RoomKinds::Make(int play_type, int32_t roomid, const RoomInfo& cfg,
                                               boost::asio::io_service& ios, RoomTimer* timer) {
  const Kind* kind = Find(play_type);
  // An entry registered with an empty maker counts as missing here, though Has still reports it.
  if (kind == nullptr || !kind->make) {
    FLOG(ERROR) << "no room kind, play_type:" << play_type;
    return nullptr;
  }
  return kind->make(roomid, cfg, ios, timer);
}

int32_t RoomKinds::CheckOptions(int play_type, const proto::CProtoPlayType& options) {
  const Kind* kind = Find(play_type);
  if (kind == nullptr) {
    FLOG(ERROR) << "no room kind, play_type:" << play_type;
    return -1;
  }
  return kind->check ? kind->check(options) : 0;
}
