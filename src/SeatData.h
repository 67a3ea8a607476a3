#pragma once
// The per-seat records every room keeps on its seats: MaJiangSeatData (the player in the seat,
// his chips, scores, states and reported location) and PokerData (his cards, with one record per
// poker game). The records outlive the players: the same records serve everyone who takes the
// seat, and the room resets them between hands and at the end of a session.

#include <bitset>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "Common/decimal_double.h"
#include "db/DataRecords.h"
#include "poker/CardData.h"
#include "poker/CardInterface.h"
#include "poker/MaJiangCard.h"
#include "src/DataOfBigPinea.h"
#include "src/DataOfDeZhou.h"
#include "src/DataOfHundred.h"

class PlayerInterface;

class SeatData {
 public:
  enum Status {
    emStatus_Ready = 0,    // the player takes part in the current hand
    emStatus_Netstat = 1,  // the player's connection is up
    emStatus_Max = 2,
  };
  enum SeatState {
    emStatus_Empty = 0,
    emStatus_Applying = 1,  // a buy-in application is pending
    emStatus_SitDown = 2,
    emStatus_TuoGuan = 3,
    emStatus_Guanzhan = 4,
    emStatus_LeaveDesk = 5,  // left the desk, seat kept
    emStatus_Before = 6,
  };

  SeatData() = default;
  virtual ~SeatData() = default;

  PlayerInterface* player_ = nullptr;  // not owned; null = empty seat
  chips_type bankroll_ = 0;
  time_t sitdown_time_ = 0;
  time_t off_line_time_ = 0;
  Cards_type holecards_;
  int dismiss_status_ = 0;  // the seat's dismissal vote; 0 = none
  std::bitset<emStatus_Max> status_;
  bool kickout_ = false;
  score_value_type win_chips_ = 0;
  score_value_type win_chips_insure_ = 0;
  score_value_type add_score_ = 0;  // an approved top-up waiting for the next hand
  bool need_record_cost_ = true;
  bool is_load_gold = false;
  SeatState seat_state_ = emStatus_Empty;
  bool leave_desk_from_apply = false;
  std::map<int, int> pause_setting;
  // Insurance paid out to the seat: settlement number -> pot number -> amount.
  std::map<int, std::map<int, decimal_double>> pay_insure_info;
};

// The record type every room creates and RoomInterface::GetSeatData returns.
class MaJiangSeatData : public SeatData {
 public:
  int32_t lastop_ = 0;
  score_value_type scores_ = 0;
  score_value_type final_score_ = 0;  // the seat's chips as shown to players
  std::string longitude_;             // the location the player last reported
  std::string latitude_;
  int32_t apply_time_ = 0;
  bool hangup_game_ = false;

  // What the table holds of the seat's player outside the pots of a running hand: his chips
  // and the approved top-up waiting for the next hand (taken from his account already). His
  // fund record claims this between hands, in every room.
  score_value_type HeldAtTable() const { return final_score_ + add_score_; }
};

class PokerData {
 public:
  enum PokerStatus { emPokerStatus_ComparePoker = 0, emPokerStatus_Max = 1 };

  PokerData() = default;
  virtual ~PokerData() = default;

  Cards bupoker_;
  Cards holdpoker_;  // the seat's cards of the hand
  std::map<int, Cards> bppoker;
  Cards discards;
  std::bitset<emPokerStatus_Max> poker_status_;
  std::map<int, int> final_result_stat_;
  std::vector<int> player_shoot_;
  card_data_t m_card;  // the seat's best hand
  DataOfDeZhou m_data_dz;
  DataOfBigPinea m_data_bp;
  DataOfHundred m_data_hr;
};
