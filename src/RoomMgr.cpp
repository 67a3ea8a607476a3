/*
 * Builds a fixed pool of rooms at start-up and then moves them between an idle list per play type
 * and a map of rooms in use keyed by number. Allocation takes a room from the front of its list,
 * reserves a number and records it under its owner; freeing undoes these steps and puts the room
 * at the back. Initialize must succeed before rooms are allocated, because it reads the
 * configuration and creates the timers the rooms depend on.
 */
#include "src/RoomMgr.h"

#include <cassert>
#include <string>

#include "Common/func_log.h"
#include "src/PluginFactories.h"
#include "src/RoomClock.h"
#include "src/RoomKinds.h"
#include "src/RoomTimer.h"
#include "src/ServerGlobals.h"
#include "vantor2/timer_wrapper.h"

namespace {

const int ERROR_SERVER_ERROR = -7;
const int ERROR_ROOM_COUNT_LIMIT = -11;
const int kHundredPlayType = 26;
const int kLotteryPlayType = 27;   // the lottery runs rooms of its own, no pool
const time_t kOfficialRoomsDelay = 3;  // seconds after start the official rooms open
const time_t kRobotCheckDelay = 60;    // seconds between two robot checks
const int kDismissServerUpdate = 4;  // the dismissal announced when the server stops
const int kTaxRate = 1;              // rooms take their service fee themselves; only logged

}  // namespace

RoomMgr::RoomMgr(boost::asio::io_service& ios, Services services)
    : ios_(ios),
      redis_(services.redis),
      db_(services.db),
      clock_(services.clock != nullptr ? services.clock : &RoomClock::System()),
      numbers_(redis_, std::move(services.draw_room_number)) {}

RoomMgr::~RoomMgr() {
  // Rooms go before the timer service they arm their timers on.
  rooms_.clear();
  // The maps and lists hold plain pointers, so they are emptied before all_rooms_, the owner,
  // deletes the rooms.
  type_rooms_.clear();
  all_rooms_.clear();
  if (timers_ != nullptr) timers_->Destroy();
}

int32_t RoomMgr::Initialize(KickCallBackFun call, RoomListener* listener) {
  FLOG(INFO) << "RoomMgr::Initialize, tax_rate_:=" << kTaxRate;
  time_tracer_ = PluginFactories::MakePlayingTimeTracer(nullptr);
  adapation_ = PluginFactories::MakeBankruptcyAdapter();
  room_timer_ = std::make_unique<RoomTimer>(ios_, *clock_);
  if (room_timer_->Init() != 0) {
    FLOG(ERROR) << "RoomMgr::Initialize, assert (room_timer == NULL || room_timer->Init() != 0)";
    return -1;
  }
  // A local copy lets the timer queue's callback hold the clock pointer itself instead of this
  // manager.
  RoomClock* clock = clock_;
  timers_ = new vantor2::timer_wapper::TimerQueue(ios_, [clock] { return clock->SteadyNow(); });
  if (awad_pool_mgr_.Init(*timers_, nullptr) != 0) {
    FLOG(ERROR) << "ASSERT(awad_pool_mgr_ == NULL || awad_pool_mgr_->Init( connector_) == 0) ";
    return -1;
  }
  // Must come before the template and pool steps, since the play type it loads selects the
  // template reader and decides whether a pool is built.
  ReadRoomCfg();
  if (room_cfg_.type_id_ == kHundredPlayType) {
    ReadOfficialClubHundredRooms();
  } else {
    ReadOfficialClubRooms();
  }
  if (room_cfg_.type_id_ != kLotteryPlayType && !BuildPool(call, listener)) return -1;
  timers_->NewTimer(kOfficialRoomsDelay, nullptr, [this](auto) { AutoCreateRoomsAtStart(); });
  timers_->NewTimer(kRobotCheckDelay, nullptr, [this](auto) { OnRobotAlarm(); });
  LoadRobotSchedulerFromDB();
  const time_t now = clock_->WallNow();
  // The delay is the number of seconds left in the local day: at 22:00 on a day without a clock
  // change it is 7200.
  EnableDayAlarm(RobotSchedule::NextLocalMidnight(now) - now);
  return 0;
}

// Registration order is delivery order, so the given listener hears each event before this manager
// does. If a room cannot be made halfway, those already built stay owned by all_rooms_ until the
// manager is destroyed.
bool RoomMgr::BuildPool(KickCallBackFun& call, RoomListener* listener) {
  std::list<RoomInterface*>& pool = type_rooms_[room_cfg_.type_id_];
  for (int i = 0; i < room_cfg_.count; ++i) {
    std::unique_ptr<RoomInterface> room =
        RoomKinds::Make(room_cfg_.type_id_, 0, room_cfg_, ios_, room_timer_.get());
    if (room == nullptr) return false;  // logged by RoomKinds
    room->Init(call, nullptr);
    if (listener != nullptr) room->RegisterRoomEventObserver(listener);
    room->RegisterRoomEventObserver(this);
    pool.push_back(room.get());
    all_rooms_.push_back(std::move(room));
  }
  return true;
}

RoomInterface* RoomMgr::GetRoomObject(int32_t roomid) const {
  auto it = rooms_.find(roomid);
  return it == rooms_.end() ? nullptr : it->second;
}

RoomInterface* RoomMgr::AllocRoom(int type) {
  auto it = type_rooms_.find(type);
  if (it == type_rooms_.end()) return nullptr;
  if (it->second.empty()) {
    FLOG(ERROR) << "no available room,type" << type;
    return nullptr;
  }
  RoomInterface* room = it->second.front();
  it->second.pop_front();
  assert(room->GetID() == 0);
  return room;
}

int RoomMgr::AllocEmptyRoom(uid_type mid, int type, RoomInterface*& room, int num_limit) {
  return AllocFor("AllocEmptyRoom", static_cast<int>(mid), type, room, num_limit);
}

int RoomMgr::OfficialClubAllocEmptyRoom(int club_id, int type, RoomInterface*& room,
                                        int num_limit) {
  return AllocFor("OfficialClubAllocEmptyRoom", club_id, type, room, num_limit);
}

int RoomMgr::AllocFor(const char* caller, int owner, int type, RoomInterface*& room,
                      int num_limit) {
  auto owned = created_rooms_.find(owner);
  // The sign test precedes the cast because a negative limit would become a huge unsigned value.
  // With a limit of 3, an owner holding 2 rooms gets a third and the next request is refused. An
  // owner without an entry skips the test, even with a limit of 0.
  if (owned != created_rooms_.end() && num_limit >= 0 &&
      owned->second.size() >= static_cast<size_t>(num_limit)) {
    return ERROR_ROOM_COUNT_LIMIT;
  }
  room = AllocRoom(type);
  if (room == nullptr) {
    FLOG_AS(ERROR, caller) << "AllocRoom failed";
    return ERROR_SERVER_ERROR;
  }
  int number = 0;
  // The callback lets the reservation turn down numbers this process already uses.
  const int err = numbers_.Reserve(
      g_server_id, g_game_id, [this](int n) { return rooms_.count(n) != 0; }, &number);
  if (err != 0) {
    // Nobody saw the room: it goes back where it was taken from.
    type_rooms_[type].push_front(room);
    // The room is idle again, so the caller must not be left holding a pointer to it.
    room = nullptr;
    return err;
  }
  room->SetID(number);
  // The template the room served last stayed with it in the pool for the GAME_OVER listeners;
  // the new session has none until its opener gives it one.
  std::string no_template;
  room->SetClubAuto(no_template);
  rooms_[number] = room;
  // Stored under the owner passed in, whereas removal looks it up through OwnerOf. The opener must
  // therefore give the room that same creator or official club, or the number stays in the set and
  // keeps counting against the limit.
  created_rooms_[owner].insert(number);
  return 0;
}

void RoomMgr::FreeRoom(RoomInterface* room) {
  const int32_t number = room->GetID();
  // A second release of the same room stops here, because the first one set its number to 0.
  if (number <= 0 || GetRoomObject(number) != room) {
    // Pooling it again would hand one room to two creators.
    FLOG(ERROR) << "room not in use,roomid:" << number;
    return;
  }
  rooms_.erase(number);
  // Must run before SetID(0), since it reads the room's number and owner to find the entry to
  // erase.
  RemoveFromMyRoomList(room);
  room->SetID(0);
  type_rooms_[room->getRoomCfg().type_id_].push_back(room);
  // Uses the number saved at the top, as the room itself now reports 0.
  numbers_.Release(number);
}

int RoomMgr::OwnerOf(RoomInterface* room) {
  if (room->GetClubID() > 0 && room->GetOfficialClubRoom()) return room->GetClubID();
  return room->GetCreaterUID();
}

void RoomMgr::RemoveFromMyRoomList(RoomInterface* room) {
  auto owned = created_rooms_.find(OwnerOf(room));
  if (owned == created_rooms_.end()) return;
  owned->second.erase(room->GetID());
  if (owned->second.empty()) created_rooms_.erase(owned);
}

const std::set<int>& RoomMgr::GetMyRooms(uid_type mid) const {
  // One shared empty set gives owners without rooms something the returned reference can safely
  // refer to.
  static const std::set<int> kNone;
  auto owned = created_rooms_.find(static_cast<int>(mid));
  return owned == created_rooms_.end() ? kNone : owned->second;
}

int RoomMgr::GetActiveRoomSize() const {
  int active = 0;
  for (const auto& [number, room] : rooms_) {
    // Tests the room state, which covers the whole session, unlike the game state tested in
    // OnServerStopping, which covers the hand in progress.
    if (room->GetRoomState() == RoomInterface::emRoomState_Playing) ++active;
  }
  return active;
}

void RoomMgr::OnServerStopping() {
  // Clearing a room frees it, which changes rooms_: walk a copy.
  const std::map<int32_t, RoomInterface*> in_use = rooms_;
  for (const auto& [number, room] : in_use) {
    if (room->GetGameState() == RoomInterface::Playing) continue;
    // The players are told first, because clearing the room frees it and takes its number away.
    room->BroadDismissStatus(kDismissServerUpdate, 0);
    room->ClearRoom(false, true);
  }
}
