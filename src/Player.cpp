// Construction, sending, the game record and the plain state of a real player.
#include "src/Player.h"

#include <algorithm>

#include "Common/GwConnector.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"

Player::Player(uid_type mid, int32_t type) : PlayerBase(mid, type) {}

Player::~Player() = default;

int32_t Player::Serialize(bool load) { return load ? LoadData() : Unload(); }

// Raw streams are not sent for a real player; SendProto is the way to the client.
bool Player::SendTo(const vantor2::Stream&) { return false; }

bool Player::SendProto(int cmd, google::protobuf::Message* msg) {
  return GwConnector::getInstance()->SendToClient(static_cast<int>(uid_), cmd, msg) == 0;
}

bool Player::GoldPay(chips_type gold) {
  MaJiangMemberGame incr;
  incr.set_mid(static_cast<int32_t>(uid_));
  incr.set_gold(gold);
  return UpdateGameData(incr) == 0;
}

// `incr` holds changes, not totals. The cached gameinfo_ is replaced as a whole by the result, not
// merged with it.
int32_t Player::UpdateGameData(const MaJiangMemberGame& incr) {
  MaJiangMemberGame result;
  DataLayer::getInstance()->UpdateGameData(incr, &result);
  gameinfo_ = result;
  return 0;
}

void Player::OnGameOver(const Seat*) {}

// The object must come from `new`, as in CreateRealPlayer, and no pointer to it may be used
// afterwards.
void Player::Destroy() { delete this; }

// The pointer leads into the map itself: writes through it change the stored entry, and it stays
// valid until that entry is erased.
PlayerInterface::PlayerStatInfo* Player::getStatInfo(int32_t apply_time) {
  auto it = apply_.find(apply_time);
  return it == apply_.end() ? nullptr : &it->second;
}

PlayerInterface::PlayerCarryInfo* Player::getCarrInfo(int32_t roomid) {
  auto it = carry_info_.find(roomid);
  return it == carry_info_.end() ? nullptr : &it->second;
}

PlayerInterface::club_info_t* Player::GetClubInfoByID(int club_id) {
  auto it = club_info_.find(club_id);
  return it == club_info_.end() ? nullptr : &it->second;
}

// True while the room is not in the list yet, false once it has been added.
bool Player::checkWinTopRoom(int roomid) {
  return std::find(win_top_rooms_.begin(), win_top_rooms_.end(), roomid) == win_top_rooms_.end();
}

void Player::addWinTopRoom(int roomid) {
  if (checkWinTopRoom(roomid)) win_top_rooms_.push_back(roomid);
}

void Player::set_hide(bool value) {
  hide_ = value;
  // A robot's flag changes in memory only; no `user` row is updated for it.
  if (GetType() == ROBOT_TYPE) return;
  DataLayer::getInstance()->Exec(
      Sprintf("update `user` set `hide_open`=%d where `Id`=%d;", value ? 1 : 0, uid_));
}

bool IsRobot(PlayerInterface* player) {
  return player->GetType() == PlayerInterface::ROBOT_TYPE;
}

// The caller gets a player with no account loaded yet: Serialize(true) fills it, Destroy frees it.
PlayerInterface* PlayerFactory::CreateRealPlayer(uid_type mid) { return new Player(mid); }
