// The official club's rooms: its templates, the rooms opened from them at start, the
// waiting rooms kept per template as rooms start and close (the hundred-player rooms per
// template as they close), a winner's move to another room of the club, and the
// hundred-player rooms' configuration change.
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "Common/func_log.h"
#include "db/DataLayer.h"
#include "src/ConfigMgr.h"
#include "src/LotteryService.h"
#include "src/RoomClock.h"
#include "src/RoomMgr.h"
#include "src/ServerCore.h"

namespace {

const int kHundredPlayType = 26;
const int kLotteryPlayType = 27;
const int ERROR_SERVER_ERROR = -7;

// atof yields 0 for text that is no number, so a room without a readable small blind counts as
// having blind 0.
decimal_double SmallBlindOf(RoomInterface* room) {
  return decimal_double(std::atof(room->GetPlayType().m_dezhou().m_small_blind().c_str()));
}

int LevelOf(RoomInterface* room) { return room->GetPlayType().m_dezhou().m_level(); }

int DayOfMonth(time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_mday;
}

// Room numbers as names carry them ("A12"): a longer one is higher.
bool NumberedBelow(const std::string& lhs, const std::string& rhs) {
  // Length decides first because plain text order would put "A12" before "A9"; by length "A9" (2)
  // is below "A12" (3). Equal lengths compare as text, so "A12" is below "A15".
  if (lhs.size() != rhs.size()) return lhs.size() < rhs.size();
  return lhs < rhs;
}

}  // namespace

// Returns 0 both when the query fails and when no row matches; the callers take 0 as "no official
// club" and leave the templates as they were.
int RoomMgr::FindOfficialClub() {
  std::shared_ptr<IQueryResult> rows = db_->Query(
      "SELECT `club_id`,`club_type` FROM `club` where `club_stat` = 1 and `club_type`=1 limit 1;");
  if (rows == nullptr || rows->RowCount() == 0) return 0;
  return static_cast<int>(rows->GetItemLong(0, "club_id"));
}

// Fills the map that AutoCreateRoomsAtStart walks, so it has to run before that.
// ReadOfficialClubHundredRooms assigns to the same club entry: whichever of the two runs last
// decides the templates.
void RoomMgr::ReadOfficialClubRooms() {
  const int club_id = FindOfficialClub();
  if (club_id == 0) return;
  official_club_auto_datas_[club_id] =
      official::BuildTemplates(club_id, OfficialRoomSettings::FromConfig(room_cfg_.type_id_));
}

void RoomMgr::ReadOfficialClubHundredRooms() {
  const int club_id = FindOfficialClub();
  if (club_id == 0) return;
  official_club_auto_datas_[club_id] = official::BuildHundredTemplates(
      club_id, OfficialRoomSettings::FromConfig(room_cfg_.type_id_));
}

void RoomMgr::AutoCreateRoomsAtStart() {
  for (const auto& [club_id, info] : official_club_auto_datas_) {
    // The old records go before the first room opens. The deletion matches every key of the club
    // on this server, so running it later would also remove the records of the new rooms.
    DeleteAllClubRoomsInRedis(club_id);
    // No refund here: the start-up refund already paid back every parked record before the
    // first request, and a record written since belongs to a table that is playing now.
    for (const auto& [index, item] : info.auto_rooms_) {
      CreateAutoRoom(club_id, item.room_options(), item.md5_sign());
    }
  }
  // Only a server of the lottery type goes on from here, and its service must already be
  // installed; otherwise the start continues without a lottery room.
  if (room_cfg_.type_id_ != kLotteryPlayType) return;
  if (LotteryService::Current() == nullptr) {
    FLOG(ERROR) << "no lottery service installed, no lottery room";
    return;
  }
  LotteryService::Current()->CreatLotteryRoom();
}

// Templates of another game type, a club id of 0 or less and a nonzero server status are passed
// over silently. A failed creation is only logged, so the loops that call this go on with their
// next room.
void RoomMgr::CreateAutoRoom(int club_id, const proto::CProtoPlayType& options,
                             const std::string& sign) {
  if (options.m_comm().m_gameid() != room_cfg_.type_id_ || club_id <= 0 ||
      ServerCore::Get().GetServerStatus() != 0) {
    return;
  }
  const int err = CreateAutoRoom_(club_id, options, sign);
  if (err != 0) FLOG(ERROR) << ",err:" << err;
}

// Takes an empty room from the pool and dresses it as a club room. The room is cleaned before
// `options` and `sign` are read, so neither may refer into a pooled room; the callers that work
// from a model room pass copies.
int RoomMgr::CreateAutoRoom_(int club_id, const proto::CProtoPlayType& options,
                             const std::string& sign) {
  const int limit = ConfigMgr::getInstance()->GetOfficialClubRoomLimit();
  RoomInterface* room = nullptr;
  const int err = OfficialClubAllocEmptyRoom(club_id, options.m_comm().m_gameid(), room, limit);
  if (err != 0) return err;
  if (room == nullptr) return ERROR_SERVER_ERROR;
  room->RoomClean();
  room->GetPlayType() = options;
  // The configured limit replaces whatever maximum the template carries; the same number was given
  // to the allocation above.
  room->GetPlayType().mutable_m_comm()->set_m_playerroommax(limit);
  room->SetClubID(club_id);
  room->SetOfficialClubRoom(options.m_comm().has_m_club_type() &&
                            options.m_comm().m_club_type() == 1);
  room->CreateRoom(0, 0, true);
  std::string kept_sign = sign;
  // This sign ties the room to its template: LogicCreatNewRoom and KeepHundredRooms count a
  // template's rooms by comparing it.
  room->SetClubAuto(kept_sign);
  return 0;
}

// Tops up the waiting rooms of the model's template and continues the day's numbering. With 3
// wanted, 1 waiting and "B12" the highest name today, it opens "B13" and "B14" behind the model's
// own name head. The scan of the rooms ends before the first creation, so new rooms cannot disturb
// the iteration.
void RoomMgr::LogicCreatNewRoom(RoomInterface* model) {
  const decimal_double small_blind = SmallBlindOf(model);
  const std::string sign = model->GetClubAuto();
  const std::string name = model->GetPlayType().m_dezhou().m_room_name();
  const std::string letter = official::SmallBlindLetter(small_blind);

  int waiting = 0;
  // The floor when no room of today matches: it yields 0, so the first new room gets number 1.
  // "B1" still beats it, being as long and later in text order.
  std::string highest = "A0";
  const int today = DayOfMonth(clock_->WallNow());
  for (const auto& [number, room] : rooms_) {
    // Waiting rooms are counted by sign, but numbers are gathered by small blind. This line must
    // therefore stay ahead of the filters below; templates sharing a blind also share one number
    // sequence.
    if (room->GetClubAuto() == sign && room->GetGameState() == RoomInterface::Waiting) ++waiting;
    if (letter.empty() || SmallBlindOf(room) != small_blind) continue;
    const std::string other = room->GetPlayType().m_dezhou().m_room_name();
    // The last occurrence is taken, so the same letter earlier in the name is not mistaken for the
    // start of the number.
    const size_t at = other.rfind(letter);
    if (at == std::string::npos || DayOfMonth(room->GetCreateRoomTime()) != today) continue;
    const std::string numbered = other.substr(at);
    if (NumberedBelow(highest, numbered)) highest = numbered;
  }
  // Exactly one character is skipped, which relies on the letter being a single character.
  int n = std::atoi(highest.c_str() + 1);

  const size_t at = letter.empty() ? std::string::npos : name.rfind(letter);
  // Keeps the name up to and including the letter. When there is no letter, or the name lacks it,
  // the head is empty and the new name is the bare number.
  const std::string head = at == std::string::npos ? "" : name.substr(0, at + letter.size());
  const int wanted = ConfigMgr::getInstance()->GetOfficialClubRoomLimitOneType();
  for (int i = waiting; i < wanted; ++i) {
    proto::CProtoPlayType options = model->GetPlayType();
    options.mutable_m_dezhou()->set_m_room_name(head + std::to_string(++n));
    CreateAutoRoom(options.m_comm().m_club_id(), options, sign);
  }
}

// Counts the template's rooms in use whatever their game state, unlike LogicCreatNewRoom, and
// opens the shortfall under the unchanged template name: with 3 wanted and 2 open, one is created.
void RoomMgr::KeepHundredRooms(RoomInterface* model) {
  const std::string sign = model->GetClubAuto();
  int open = 0;
  for (const auto& [number, room] : rooms_) open += room->GetClubAuto() == sign ? 1 : 0;
  // A copy: the pool may hand out the model itself.
  const proto::CProtoPlayType options = model->GetPlayType();
  const int wanted = ConfigMgr::getInstance()->GetOfficialClubRoomLimitOneType();
  for (int i = open; i < wanted; ++i) CreateAutoRoom(options.m_comm().m_club_id(), options, sign);
}

// Finds the player a room with a free seat and sets `dest` only when returning true. Within a pass
// the first fitting room in map order wins, not the fullest.
bool RoomMgr::OfficialClubChangeRoom(uid_type mid, int club_id, int level, int room_id,
                                     int& dest) {
  struct Pass {
    int level;
    bool occupied;
  };
  // Company counts before level: for level 2 the order is an occupied level 3, an occupied level
  // 2, then an empty level 3, an empty level 2. The last two passes need no test for emptiness,
  // since an occupied fit would have been taken earlier.
  const Pass passes[] = {{level + 1, true}, {level, true}, {level + 1, false}, {level, false}};
  for (int p = 0; p < 4; ++p) {
    for (const auto& [number, room] : rooms_) {
      const int seated = room->GetSeatPlayerCount();
      // Excluded in every pass: rooms that list this player among the winners who left, rooms of
      // other clubs, the room being left, and full rooms.
      if (room->GetLeaveWinPlayers().count(static_cast<int>(mid)) != 0 ||
          room->GetClubID() != club_id || number == room_id ||
          room->GetCommPlayType()->m_playercount() <= seated) {
        continue;
      }
      if (LevelOf(room) != passes[p].level || (passes[p].occupied && seated == 0)) continue;
      dest = number;
      // The second pass names the destination's level after the request's.
      std::ostringstream line;
      line << " dest_club_id:" << room->GetClubID() << " dest_room_id:" << number;
      if (p != 1) line << " dest_level:" << LevelOf(room);
      line << " club_id:" << club_id << " room_id:" << room_id << " level:" << level;
      if (p == 1) line << " dest_level:" << LevelOf(room);
      line << " playercount:" << room->GetCommPlayType()->m_playercount()
           << " SeatPlayerCount:" << seated;
      FLOG(INFO) << line.str();
      return true;
    }
  }
  return false;
}

void RoomMgr::ChangeHundredConfig() {
  for (const auto& [number, room] : rooms_) {
    if (room->GetCommPlayType()->m_gameid() == kHundredPlayType) room->SetChangeConfig();
  }
}
