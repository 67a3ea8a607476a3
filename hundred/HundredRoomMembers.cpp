// Membership and seating: everyone in the room is a spectator who may bet; only the banker holds
// a seat (seat 1). Entering shows the table, leaving is refused while a stake or the bank holds
// the player, and the banker stands up only between rounds.

#include <algorithm>

#include "Common/func_log.h"
#include "hundred/HundredRoom.h"
#include "src/RefusalLine.h"

// Serves first entry and reconnection alike. A player still in all_players_ skips RoomBase::Enter,
// so his result stays 0 and he is sent the whole table again. The replies go out in a fixed order:
// the join result, the room, the listed players, then the snapshot.
int32_t HundredRoom::Enter(PlayerInterface* player) {
  player->SetConnectStatus(true);
  const bool reconnect = all_players_.count(player->GetUID()) != 0;
  int32_t result = 0;
  if (!reconnect) result = RoomBase::Enter(player);
  proto::CProtoRspJoinRoom joined;
  joined.set_m_errorcode(result);
  player->SendProto(proto::RspJoinRoom, &joined);
  player->SetSitDown(PlayerInterface::Invalid);
  // A refused player has had the error code in the join reply; he is shown nothing of the table
  // and no balance is noted for him.
  if (result != 0) return result;

  proto::CProtoNotifyEnterRoom room;
  room.set_m_state(roomcfg_.type_id_);
  room.set_m_deskid(GetID());
  room.set_m_maxcircle(game_max_);
  room.set_m_score("0");
  room.set_m_creater(GetCreaterUID());
  *room.mutable_m_playtype() = m_pb_playtype_;
  room.set_m_time(0);
  room.set_m_curline(reconnect);
  room.set_room_state(room_state_);
  // The session's end is its creation time plus the game time in minutes. Created at 1000 with 30
  // minutes, it ends at 2800: at 2500 the player is told 300 seconds, and from 2800 on 0, never a
  // negative time.
  const time_t ends = create_room_time_ + m_pb_playtype_.m_dezhou().m_game_time() * 60L;
  room.set_room_use_time(static_cast<int32_t>(std::max<time_t>(0, ends - Now())));
  player->SendProto(proto::NotifyEnterRoom, &room);
  NotifyTablePlayerInfo(player);
  TableSnapShot(player);
  // Both maps take the balance at this entry, and a reconnection overwrites them. Leave_ drops the
  // player_enter_gold entry, while player_fund keeps its own until RoomClean.
  const decimal_double fund = GetPlayerGoleNum(player);
  player_fund[static_cast<int>(player->GetUID())] = fund;
  player_enter_gold[static_cast<int>(player->GetUID())] = fund;
  return result;
}

void HundredRoom::NotifyTablePlayerInfo(PlayerInterface* player) {
  const int mid = static_cast<int>(player->GetUID());
  proto_hundred::CProtoNotifyTablePlayersInfo notice;
  notice.set_m_mid(mid);
  // Looked up with find, so that asking for a player without an earlier bet adds no empty entry to
  // the map; the field then stays unset.
  auto total = last_bet.find(mid);
  if (total != last_bet.end()) notice.set_m_lasttotalbet(Money(total->second));
  auto areas = last_post_bet.find(mid);
  if (areas != last_post_bet.end()) {
    for (const auto& [position, bet] : areas->second) {
      proto_hundred::CsubBetInfo* entry = notice.add_m_betinfo();
      entry->set_position(position);
      entry->set_bet(Money(bet));
    }
  }
  // Remembers whether the receiver is among the shown players. If he is not, he is appended below
  // with identity 0, so the notice carries an entry marked as his own either way.
  bool listed = false;
  for (const auto& [shown_mid, shown] : showUserInfo) {
    proto_hundred::CsubPlayersInfo* entry = notice.add_m_tableplayerinfo();
    entry->set_m_iidentity(shown.Identity);
    entry->set_m_iclubfund(Money(shown.ClubFund));
    entry->set_m_iname(shown.Name);
    entry->set_m_imid(shown_mid);
    entry->set_m_iface(shown.FaceUlr);
    entry->set_m_iself(shown_mid == mid);
    if (shown.Identity == ShowPlayInfo::kTycoon || shown.Identity == ShowPlayInfo::kLuckyStar) {
      entry->set_m_irank(shown.Ranking);
    }
    listed = listed || shown_mid == mid;
  }
  if (!listed) {
    proto_hundred::CsubPlayersInfo* entry = notice.add_m_tableplayerinfo();
    entry->set_m_iidentity(0);
    entry->set_m_iclubfund(Money(GetPlayerGoleNum(player)));
    entry->set_m_iname(player->GetLoginData().nickname());
    entry->set_m_imid(mid);
    entry->set_m_iface(player->GetLoginData().img_url());
    entry->set_m_iself(true);
  }
  player->SendProto(proto_hundred::NotifyTablePlayersInfo, &notice);
}

void HundredRoom::TableSnapShot(PlayerInterface* player) {
  const int mid = static_cast<int>(player->GetUID());
  proto_hundred::CProtoNotifyTableShotHR shot;
  shot.set_m_idealer(dealer_);
  shot.set_m_icurround(game_count_);
  shot.set_m_iroomstatu(room_state_);
  shot.set_m_igamestatu(game_state_);
  shot.set_m_iprizepool(Money(game_config.priPool));
  shot.set_m_igoldtype(gold_type_);
  PokerData* banker_seat = GetPokerData(emPos_Dealer);
  shot.set_m_dealercount(banker_seat == nullptr ? 0 : banker_seat->m_data_hr.DealerCount);
  PackGameConfig(shot.mutable_m_gameconfig());
  for (int32_t chip : base_bets) shot.add_m_ibasescore(chip);
  // The total stake and the countdown are sent during betting only. The time left is the phase's
  // length less what has passed: 15 seconds begun 4 seconds ago gives 11.
  if (room_state_ == emRoomState_Playing && game_state_ == Playing && game_stpe_ == emGs_Betting) {
    shot.set_m_itotalbet(Money(bet_total_fund));
    shot.set_m_ibettingtime(static_cast<int32_t>(cur_op_time - (Now() - start_op_time)));
  }
  // Outside a dealt round the positions still go out with their bets, ranking and state, but
  // without card entries.
  const bool dealt_or_dealing = game_state_ != Waiting && game_stpe_ != emGs_Wait;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    PokerData* cards = it->poker_data_.get();
    if (cards == nullptr) continue;
    const DataOfHundred& position = cards->m_data_hr;
    proto_hundred::CsubBetInfo* bet = shot.add_m_ibetinfo();
    bet->set_position(it->no_);
    bet->set_bet(Money(position.bet_money));
    proto_hundred::CsubPositionCards* shown = shot.add_m_icards();
    shown->set_m_position(it->no_);
    shown->set_m_ranking(position.Ranking);
    shown->set_m_state(position.state);
    // His own stake is listed just for the positions he has bet on; the loop's other bet entry is
    // the position's total.
    auto own = position.bet_player.find(mid);
    if (own != position.bet_player.end()) {
      proto_hundred::CsubBetInfo* mine = shot.add_m_iplayerbetinfo();
      mine->set_position(it->no_);
      mine->set_bet(Money(own->second));
    }
    if (!dealt_or_dealing) continue;
    // Names are sent once the position holds as many cards as holeCount says. Until then each card
    // goes out as "0": with holeCount 5 and 3 cards held, the client gets five "0" and learns the
    // number of cards but no face.
    if (static_cast<int>(position.holeCards.size()) == position.holeCount) {
      for (const CardPtr& card : position.holeCards) shown->add_m_cards(card->getName());
    } else {
      for (int i = 0; i < position.holeCount; ++i) shown->add_m_cards("0");
    }
  }
  auto total = player_bet.find(mid);
  if (total != player_bet.end()) shot.set_m_iplayertotalbet(Money(total->second));
  player->SendProto(proto_hundred::NotifyTableShotHR, &shot);
}

// The banker must get through SitUp first, and its refusal is returned as the answer to leaving.
// The bet check comes next; an entry in player_bet is enough to refuse, whatever its amount.
int32_t HundredRoom::Leave(PlayerInterface* player) {
  if (player->GetSeat() == emPos_Dealer) {
    const int32_t result = SitUp(player, 0);
    if (result != 0) return result;
  }
  const int mid = static_cast<int>(player->GetUID());
  if (player_bet.count(mid) != 0) {
    REFUSAL_LOG(player) << "roomid:" << GetID() << " mid:" << mid
                        << " already bet not permit leave";
    return proto::ERROR_BETTING_NOT_PERMIT;
  }
  // Has to come before Leave_, which turns away a player whose status is Applying or Sit_Down with
  // -1.
  player->SetSitDown(PlayerInterface::Sit_Up);
  // He is taken out of the banker queue while he is still in the room, so that the queue does not
  // keep the id of somebody who has left.
  auto queued = std::find(UpDealerList.begin(), UpDealerList.end(), mid);
  if (queued != UpDealerList.end()) {
    UpDealerList.erase(queued);
    OnReqGetUpDealList(player);
  }
  return Leave_(player);
}

// The leaving itself, without the checks for stakes or the bank that Leave makes. It returns -1
// and changes nothing while the player is applying for a seat or sitting.
int HundredRoom::Leave_(PlayerInterface* player) {
  const PlayerInterface::SitDownStatus sitting = player->GetSitDown();
  if (sitting == PlayerInterface::Applying || sitting == PlayerInterface::Sit_Down) return -1;
  const int mid = static_cast<int>(player->GetUID());
  player_enter_gold.erase(mid);
  player_bet_count.erase(mid);
  proto::CProtoNotifyRemovePlayer removed;
  removed.set_type(1);
  removed.set_mid(mid);
  BroadMessage(proto::NotifyRemovePlayer, &removed, player);
  RoomBase::Leave(player);
  return 0;
}

// The callback runs just for an id found in players_, the map SitDown adds to and SitUp_ erases
// from. The bar does not depend on that: it is set for an absent id too, and the stored value is
// the time it ends, not the time it began. The result is 0 in every case.
int32_t HundredRoom::Kick(uid_type mid, bool add_to_blacklist) {
  auto seated = players_.find(static_cast<uint32_t>(mid));
  if (seated != players_.end()) kickcallback_(seated->second, true);
  if (add_to_blacklist) blacklisk_[static_cast<uint32_t>(mid)] = Now() + kKickBarSeconds;
  return 0;
}

// All refusals come before the first change, so a failed call leaves seat and player as they were.
// A seat number above 0 counts as seated already.
int32_t HundredRoom::SitDown(PlayerInterface* player, int seatno) {
  if (player->GetSeat() > 0) return proto::ERROR_ALREADY_SITDOWN;
  Seat* seat = table_->At(seatno);
  if (seat == nullptr || seat->data_ == nullptr || seat->poker_data_ == nullptr) {
    FLOG(ERROR) << "roomid:" << GetID() << " no seat " << seatno;
    return proto::ERROR_SEAT_DISABLE;
  }
  MaJiangSeatData* data = seat->data_.get();
  data->player_ = player;
  data->kickout_ = false;
  data->sitdown_time_ = Now();
  data->status_.set(SeatData::emStatus_Netstat);
  players_[player->GetUID()] = player;
  player->SitDown(seatno);
  player->SetSitDown(PlayerInterface::Sit_Down);
  data->seat_state_ = SeatData::emStatus_SitDown;
  // The seat is known in two places, the seat data by player pointer and the card data by id;
  // SitUp_ clears both.
  seat->poker_data_->m_data_hr.mid = static_cast<int>(player->GetUID());
  return 0;
}

// The banker's own request to stand up, also used by Leave. It checks that the seat really holds
// this player, then the terms of the bank, then the phase of the round, and changes nothing until
// all three pass.
int32_t HundredRoom::SitUp(PlayerInterface* player, int /*type*/) {
  MaJiangSeatData* seat = GetSeatData(player->GetSeat());
  if (seat == nullptr || seat->player_ != player) {
    REFUSAL_LOG(player) << "seat is not table! roomid:" << GetID() << " mid:" << player->GetUID();
    return proto::ERROR_SEAT_DISABLE;
  }
  const decimal_double fund = MemberBalance(player);
  PokerData* cards = GetPokerData(player->GetSeat());
  const int rounds = cards->m_data_hr.DealerCount;
  // He is held to the bank while all three conditions are true. With banMaxCount 10 and banDown
  // 5000, a connected banker with 3 rounds and 8000 is refused; after 10 rounds, with exactly 5000
  // left, or once disconnected, he passes on to the phase check.
  if (rounds < game_config.banMaxCount && fund > decimal_double(game_config.banDown) &&
      player->GetConnectStatus()) {
    REFUSAL_LOG(player) << "roomid:" << GetID() << " mid:" << player->GetUID()
                        << " DealerCount:" << rounds << " banMinCount:" << game_config.banMinCount
                        << " banDown:" << game_config.banDown << " fund:" << fund;
    return proto::ERROR_IN_DEALER_NOT_PERMIT;
  }
  // Cards and stakes of a running round hang on the banker's seat data, which SitUp_ clears, so he
  // can go only while the step is emGs_Wait in the Readying or Waiting state.
  if (!((game_state_ == Readying || game_state_ == Waiting) && game_stpe_ == emGs_Wait)) {
    REFUSAL_LOG(player) << "roomid:" << GetID() << " game_state_:" << game_state_
                        << " game_stpe_:" << game_stpe_;
    return proto::ERROR_BETTING_STATE;
  }
  return StandBankerUp(player);
}

// Makes none of SitUp's checks: a caller that comes here directly must have settled that the
// banker may go. The seat is emptied before the room is told.
int HundredRoom::StandBankerUp(PlayerInterface* player) {
  const int mid = static_cast<int>(player->GetUID());
  const int result = SitUp_(player);
  BroadDownDeal(mid);
  player->set_offline_count(0);
  // Whoever stood him up, the next round needs a new banker.
  dealer_down_flag = true;
  return result;
}

void HundredRoom::BroadDownDeal(int mid) {
  proto_hundred::CProtoNotifyDownDeal notice;
  notice.set_err(0);
  notice.set_mid(mid);
  notice.set_seatno(emPos_Dealer);
  BroadMessage(proto_hundred::NotifyDownDeal, &notice, nullptr);
}

// The player must hold a seat of this table, as the seat is found through his seat number and used
// at once. That lookup has to stay ahead of player->SitUp().
int HundredRoom::SitUp_(PlayerInterface* player) {
  Seat* seat = table_->At(player->GetSeat());
  MaJiangSeatData* data = seat->data_.get();
  data->scores_ = 0;
  data->add_score_ = 0;
  data->win_chips_ = 0;
  data->final_score_ = 0;
  data->sitdown_time_ = 0;
  data->player_ = nullptr;
  data->status_.reset();
  data->kickout_ = false;
  data->seat_state_ = SeatData::emStatus_Empty;
  PokerData* cards = seat->poker_data_.get();
  cards->m_card.clear();
  cards->holdpoker_.clear();
  cards->m_data_hr.clear(true);
  cards->m_data_dz.clear(2);
  // Just the seated map loses him. all_players_ is not touched here, so he stays in the room as a
  // spectator and Enter still takes him for a reconnection.
  players_.erase(player->GetUID());
  player->SitUp();
  player->SetSitDown(PlayerInterface::Sit_Up);
  return 0;
}

// Brings the room back to the state before a first session: waiting, fund currency, no banker.
// dealer_down_flag is set as in StandBankerUp, so the next session starts by needing a banker.
void HundredRoom::RoomClean() {
  FLOG(INFO) << "enter HundredRoom::RoomClean()";
  ClearSessionData();
  game_state_ = Waiting;
  game_stpe_ = emGs_Wait;
  ClearRoundTotals();
  sys_dealer_win_count = 0;
  sys_dealer_lose_count = 0;
  DealerInfo.Clear();
  dealer_ = 0;
  gold_type_ = emGt_Fund;
  ChangeConfig = false;
  change_dealer_flag = false;
  dealer_down_flag = true;
  // What the ended session owes is the money retry's (RetryUnpaid), out of that table's claims:
  // a new session's table has none of them, and must not pay them again.
  unpaid_.clear();
  player_enter_gold.clear();
  player_win_pos.clear();
  player_prize_pos.clear();
  player_bet_pos.clear();
  player_bet_count.clear();
  player_fund.clear();
  player_win_money.clear();
  player_max_cost.clear();
  win_lose_history.clear();
  // These two feed the last-bet part of NotifyTablePlayerInfo; left in place, they would show a
  // new session's players the bets of the old one.
  last_post_bet.clear();
  last_bet.clear();
}

void HundredRoom::ResetPlayerMax() {
  int seats = GetCommPlayType()->m_playercount();
  // A configured count of 2 to 9 is taken as it is. Anything else, such as 0, 1 or 100, gives way
  // to the play type's max_players; without a play_cfg_ the configured number stays.
  if ((seats <= 0 || seats > 9 || seats == 1) && play_cfg_ != nullptr) seats = play_cfg_->max_players;
  // The table and both configurations get the same number and must go on agreeing on it.
  table_->reset(seats);
  roombasecfg_.maxplayer = seats;
  roomcfg_.maxplayer = seats;
}

