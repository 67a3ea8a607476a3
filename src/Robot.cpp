/*
 * Turns what a room sends a robot into delayed requests, and keeps the robot's money in its
 * database row. Serialize loads name, picture and score; once the robot has a room, SendProto asks
 * the rules for an answer and queues it under this robot's pointer. Balance reads go to the
 * database afresh, while ChangeCardCount writes the row first and the loaded score second. Destroy
 * clears the queue and calls the release callback, after which the same object can be loaded
 * again.
 */
#include "src/Robot.h"

#include "Common/func_log.h"
#include "Common/helper.h"
#include "Common/trans.h"
#include "db/DataLayer.h"
#include "src/MessageProxy.h"
#include "src/RobotDice.h"
#include "src/RoomInterface.h"

namespace {

// The robot's `score` when exactly one row holds it.
std::optional<fund_type> ReadScore(uid_type mid) {
  auto rows =
      DataLayer::getInstance()->Query(Sprintf("select `score` from `robot` where `mid`=%u;", mid));
  // A failed query, no row and duplicate rows all give nullopt, so callers can tell an unreadable
  // balance from a score of 0.
  if (rows == nullptr || rows->RowCount() != 1) return std::nullopt;
  return fund_type(rows->GetItemDouble(0, "score"));
}

}  // namespace

Robot::Robot(uid_type mid, PlayerFactory::ReleaseCallback release_callback, RobotDice& dice)
    : Player(mid, ROBOT_TYPE), release_callback_(std::move(release_callback)), dice_(dice) {}

Robot::~Robot() { MessageProxy::getInstance()->ForgetPlayer(this); }

int32_t Robot::Serialize(bool load) {
  if (!load) return 0;
  auto rows =
      DataLayer::getInstance()->Query(Sprintf("SELECT * FROM `robot` WHERE `mid` = %u;", uid_));
  // Returns before any assignment, so a robot whose row is gone keeps its earlier values.
  if (rows == nullptr || rows->RowCount() == 0) return -1;
  login_data_.set_nickname(rows->GetItemString(0, "name"));
  login_data_.set_gender(static_cast<int32_t>(rows->GetItemLong(0, "sex")));
  login_data_.set_img_url(rows->GetItemString(0, "icon"));
  score_ = fund_type(rows->GetItemDouble(0, "score"));
  return 0;
}

void Robot::SetRoomObject(RoomInterface* room) {
  Player::SetRoomObject(room);
  // The id outlives leaving the room, because RobotMgr::RemoveRobot needs it to find the robot's
  // entry afterwards.
  if (room != nullptr) last_room_id_ = room->GetID();
}

bool Robot::SendTo(const vantor2::Stream&) {
  FLOG(ERROR) << "Not Implemented Function";
  return true;
}

bool Robot::SendProto(int cmd, google::protobuf::Message* msg) {
  if (roomobject_ == nullptr) return true;  // a request without a room would be dropped
  std::optional<RobotRequest> answer = AnswerRoomMessage(cmd, msg, ViewTable(), script_, dice_);
  if (answer) {
    MessageProxy::getInstance()->PushMessage(this, answer->cmd, std::move(answer->message),
                                             answer->delay);
  }
  return true;
}

void Robot::Destroy() {
  // The queue is cleared first: the callback may put the robot up for reuse, and a leftover
  // request could then reach its next room.
  MessageProxy::getInstance()->ForgetPlayer(this);
  if (release_callback_) release_callback_(this);
}

std::optional<fund_type> Robot::ReadClubFund(int) { return ReadScore(uid_); }

std::optional<int> Robot::ReadCardCount() {
  const std::optional<fund_type> score = ReadScore(uid_);
  if (!score) return std::nullopt;
  return static_cast<int>(score->GetValue());
}

int Robot::GetCardCount() { return ReadCardCount().value_or(0); }

bool Robot::ChangeCardCount(int delta, int, const std::string&, const std::string&) {
  const int changed = DataLayer::getInstance()->Exec(
      Sprintf("update `robot` set `score`= `score` + %d where `mid`= %u;", delta, uid_));
  // The loaded score moves only after the row did, so a failed update leaves both as they were.
  if (changed <= 0) return false;
  score_ += fund_type(delta);
  return true;
}

MoneyOutcome Robot::update_club_fund(fund_type, int, fund_type, int, int, int, std::string&,
                                     std::string&) {
  return MoneyOutcome::kApplied;
}

int Robot::insert_gold_log(fund_type, int, fund_type, int, int, int, std::string&, std::string&) {
  return 0;
}

int Robot::set_robot_next_step_idx(int next_step_idx) {
  script_.SetNextIndex(next_step_idx);
  return 0;
}

int Robot::set_robot_game_steps(const std::vector<int>& steps) {
  script_.SetSteps(steps);
  return 0;
}

TableView Robot::ViewTable() {
  // Needs a room; SendProto checks roomobject_ before it calls this.
  const proto::CProtoDeZhouOption& options = roomobject_->GetPlayType().m_dezhou();
  TableView view;
  // The room stores the small blind as text: "0.5" gives a big blind of 1.
  view.big_blind = fund_type(Trans::STOF(options.m_small_blind()) * 2);
  view.betting_round = roomobject_->GetBettingRound();
  view.gold_type = options.m_gold_type();
  return view;
}

PlayerInterface* PlayerFactory::CreateRobot(uid_type mid, ReleaseCallback release_callback,
                                            RoomFactor*) {
  return new Robot(mid, std::move(release_callback), RobotDice::Process());
}
