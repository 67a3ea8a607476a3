/*
 * Keeps a poker room's seats, chips and session state moving without dealing a card. Init makes
 * the seat records that betting, sitting down and standing up write to; Open then fills in the
 * session's number, options and owner and ends in CreateRoom, which sets the room waiting. SitDown
 * and SitUp change the seat record, the map of seated players and the player object together, so
 * that the three agree. Leave passes through SitUp before it files the player's records in
 * cache_seat, and Enter hands his applications back from there.
 */
#include "harness/stand_in_game_room.h"

#include "src/PlayerInterface.h"
#include "Common/game_client.pb.h"

namespace roomtest {

namespace {
// Goes with both kinds of payout in SitUp, the club fund and the gold.
constexpr int kStandUpLogType = 4;
}  // namespace

StandInGameRoom::StandInGameRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
                                 RoomTimer* room_timer)
    : GameRoom(roomid, cfg, ios, room_timer) {}

// The seat records are made before GameRoom::Init runs. A timer that fires gets an empty handler,
// so room events by timer have no effect here.
void StandInGameRoom::Init(KickCallBackFun& call, TaskSystem*) {
  table_->CreateSeatRecords();
  event_alarm_handler_ = [](std::shared_ptr<vantor2::timer2::TimerContext>) {};
  GameRoom::Init(call);
}

void StandInGameRoom::Open(int32_t roomid, const proto::CProtoPlayType& options,
                           uid_type creator) {
  SetID(roomid);
  m_pb_playtype_ = options;
  gold_type_ = options.m_dezhou().m_gold_type();
  SetClubID(options.m_comm().m_club_id());
  SetCreaterPayer(static_cast<int>(creator), static_cast<int>(creator));
  // A player count of zero or less in the options keeps the number of seats the table already has.
  table_->reset(options.m_comm().m_playercount() > 0 ? options.m_comm().m_playercount()
                                                     : table_->number_of_seats());
  // CreateRoom ignores its second argument; the creator is recorded by SetCreaterPayer above.
  CreateRoom(0, static_cast<int>(creator), false);
}

void StandInGameRoom::CreateRoom(int robot_count, int, bool limit_free) {
  robot_count_ = robot_count;
  limit_free_ = limit_free;
  create_room_time_ = Now();
  room_state_ = emRoomState_Wait;
  GenerateDeskID();
  // Raised last, so that listeners find the waiting state, the creation time and the desk id
  // already set.
  RaiseEvent(RoomListener::CREATE_ROOM, nullptr);
}

// The player must hold a seat and have the chips; neither is checked. With 100 chips, a bet of 20
// leaves 80 in final_score_ and puts 20 on the hand's factor list.
void StandInGameRoom::Bet(PlayerInterface* player, fund_type amount) {
  Seat* seat = GetSeat(player->GetSeat());
  seat->data_->final_score_ -= amount;
  seat->poker_data_->m_data_dz.factor_list_.push_back(amount);
}

fund_type StandInGameRoom::ChipsOnTable() {
  fund_type chips = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (it->data_ == nullptr || it->data_->player_ == nullptr) continue;
    chips += it->data_->final_score_ + it->data_->add_score_;
    // Stakes count while a hand runs, when they have left final_score_. In Waiting they are
    // skipped, so bets still listed from a finished hand are not added on top of the stacks.
    if (game_state_ != Waiting) chips += GetSeatHandStake(*it);
  }
  return chips;
}

int32_t StandInGameRoom::Enter(PlayerInterface* player) {
  // A returning player gets back the applications Leave stored for him, except the cancelled ones.
  // The entry is then erased, so one departure is restored once.
  auto cached = cache_seat.find(static_cast<int>(player->GetUID()));
  if (cached != cache_seat.end()) {
    for (auto& [time, info] : cached->second.apply_dz) {
      if (info.state != PlayerInterface::Player_Cancel) player->addStatInfo(info);
    }
    cache_seat.erase(cached);
  }
  mids_.insert(static_cast<int>(player->GetUID()));
  return GameRoom::Enter(player);
}

int32_t StandInGameRoom::Leave(PlayerInterface* player) {
  if (player->GetSeat() > 0) {
    // A refused stand-up, as in a running hand, ends the leave here: nothing is cached and the
    // player stays in the room.
    const int32_t err = SitUp(player, 0);
    if (err != 0) return err;
  }
  SeatDZ& record = cache_seat[static_cast<int>(player->GetUID())];
  record.uid = static_cast<int32_t>(player->GetUID());
  record.apply_dz = player->getAllStatInfo();
  record.carry_dz = player->getAllCarryInfo();
  return GameRoom::Leave(player);
}

int32_t StandInGameRoom::Kick(uid_type mid, bool add_to_blacklist) {
  PlayerInterface* player = GetPlayer(mid);
  // Someone who is not in the room is not blacklisted either. For a player who is, the result is
  // whatever the kick callback returns.
  if (player == nullptr) return -1;
  if (add_to_blacklist) blacklisk_[mid] = Now() + 3600;
  return kickcallback_(player, true);
}

void StandInGameRoom::RoomClean() {
  steps.push_back("RoomClean");
  ClearSessionData();
}

// A seat without a poker record has a stake of zero.
score_value_type StandInGameRoom::GetSeatHandStake(Seat* seat) {
  return seat->poker_data_ ? seat->poker_data_->m_data_dz.GetTotalFactor() : score_value_type(0);
}

int StandInGameRoom::OnReqPlayerSitUp(PlayerInterface* user, proto::CProtoReqPlayerSitUp*) {
  return SitUp(user, 0);
}

int StandInGameRoom::CheckPopScoreBoard(PlayerInterface*, fund_type* gold) {
  // For every other answer *gold keeps the value the caller gave it.
  if (pop_result == kPopSeatNow) *gold = pop_gold;
  return pop_result;
}

// Refusals come before any change and leave no step behind. A new player is Applying and is given
// no chips; the Ready bit is not set, so SitUp lets him go even while a hand runs.
int32_t StandInGameRoom::SitDown(PlayerInterface* player, int seat_no) {
  if (player->GetSeat() > 0) return proto::ERROR_ALREADY_SITDOWN;
  MaJiangSeatData* data = GetSeatData(seat_no);
  if (data == nullptr || data->player_ != nullptr) return proto::ERROR_SEAT_DISABLE;
  steps.push_back("SitDown " + std::to_string(player->GetUID()));
  data->player_ = player;
  data->sitdown_time_ = Now();
  data->seat_state_ = SeatData::emStatus_Applying;
  data->status_.set(SeatData::emStatus_Netstat);
  players_[player->GetUID()] = player;
  player->SitDown(seat_no);
  player->SetSitDown(PlayerInterface::Applying);
  return 0;
}

int32_t StandInGameRoom::SitUp(PlayerInterface* player, int) {
  Seat* seat = GetSeat(player->GetSeat());
  MaJiangSeatData* data = GetSeatData(seat);
  if (data == nullptr || data->player_ != player) return proto::ERROR_SEAT_DISABLE;
  if (game_state_ != Waiting && data->status_.test(SeatData::emStatus_Ready)) {
    return proto::ERROR_INSURE_WATTING;  // in the running hand: stands up when it ends
  }
  steps.push_back("SitUp " + std::to_string(player->GetUID()));
  // Summed before the fields are zeroed below: 150 chips and a pending top-up of 50 go back as a
  // single change of 200. A sum of zero makes no account change.
  const fund_type back = data->final_score_ + data->add_score_;
  if (back > fund_type(0)) {
    std::string room = std::to_string(GetID());
    std::string agent = std::to_string(player->get_agent_id());
    if (IsFundRoom()) {
      player->update_club_fund(back, GetCommPlayType()->m_club_id(), 0,
                               GetCommPlayType()->m_gameid(), game_count_, kStandUpLogType, room,
                               agent);
    } else {
      // Gold is passed as an int, so a fraction is cut off: 12.7 pays 12.
      player->UpdateCardGold(static_cast<int>(back.GetValue()), GetClubID(), 0, game_count_,
                             kStandUpLogType, room);
    }
  }
  data->final_score_ = 0;
  data->add_score_ = 0;
  data->win_chips_ = 0;
  data->player_ = nullptr;
  data->seat_state_ = SeatData::emStatus_Empty;
  data->status_.reset();
  seat->poker_data_->m_data_dz.clear(2);
  players_.erase(player->GetUID());
  player->SitUp();
  player->SetSitDown(PlayerInterface::Sit_Up);
  // Listeners are told once the seat is empty and the player is marked as standing.
  RaiseEvent(RoomListener::PLAYER_SITUP, player);
  return 0;
}

// Lists one item per application of each player in the room, so a player may appear several times.
// The new-apply flag is set when at least one is still in state Player_Apply and is otherwise left
// as it came.
int StandInGameRoom::ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList* list) {
  for (const auto& [id, player] : all_players_) {
    for (const auto& [time, info] : player->getAllStatInfo()) {
      auto* item = list->add_item();
      item->set_m_uid(static_cast<int32_t>(id));
      item->set_m_nickname(player->GetLoginData().nickname());
      item->set_m_img_url(player->GetLoginData().img_url());
      item->set_m_state(info.state);
      item->set_m_gold(info.gold.str(1));
      item->set_m_time(info.apply_time);
      if (info.state == PlayerInterface::Player_Apply) list->set_m_new_apply(true);
    }
  }
  return 0;
}

}  // namespace roomtest
