#pragma once
// The Big Pineapple room (play type 25): open-face poker for two or three players. Every seat
// that takes part receives five cards on the first street and three on each of four later
// streets, places them into three rows (front 3, middle 5, back 5) and discards one card per
// later street; after the fifth street every pair of seats is settled row by row. A seat that
// qualifies for fantasy land receives all its cards of the next hand at once.
//
// The room lives on the common poker-room layer (GameRoom): seats from 1 in the Table, timers
// on the shared room timer queue, one HandStrengthBp per seat of the running hand. Commands
// that every room answers go to GameRoom::OnMessage first; the rest go through this room's
// command table, and its timers through its timer table (BigPineaRoomDispatch.cpp).
//
// A seat is occupied (IsValidSeat) when it has its records and a player, and takes part
// (NewIsValidSeat) when it is occupied and its Ready bit is set; every loop over a hand walks
// the seats that take part, in seat order, over the seat count of SeatCount().
//
// Event-loop thread only. Players are plain pointers owned by the server core.

#include <boost/asio/io_service.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/bigpinea.pb.h"
#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "bigpinea/BigPineaCompare.h"
#include "src/GameRoom.h"

class BigPineaRoom : public GameRoom {
 public:
  static constexpr int kPlayType = 25;

  // The hand's phase. Only Playing (hand start) and GameEnd (game over) are ever assigned.
  enum class BettingRound { Ready = 1, Playing = 2, GameEnd = 3, PreReady = 4 };

  // What differs per play type: the seat count when the options give none.
  struct PlayDiffCfg {
    int max_players = 0;
  };

  // ---- the kind ----

  // Fills the per-play-type table (play type 25: three seats). Once, before any room is made.
  static void InitGlobalPlayCfg();
  // The options' check before a room of the kind is taken from the pool: 0, or -82 for a base
  // score not above 0 or not finite (or with a fraction in a gold room), buy-in multiples not
  // finite or minimum above maximum, a fee rate outside 0..100 or a game time outside 1..1440
  // minutes.
  static int32_t CheckCreateOptions(const proto::CProtoPlayType& options);

  // ---- room data, construction and opening ----

  // `room_timer` (not owned) must outlive the room; the event loop too.
  BigPineaRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
               RoomTimer* room_timer);
  // Frees the seats' records.
  ~BigPineaRoom() override;

  using GameRoom::Init;
  // Binds the timer handler, gives every seat its records, keeps the kick callback and finds
  // this play type's entry of the per-play-type table. The task system is not used.
  void Init(KickCallBackFun& call, TaskSystem* task_system) override;
  // Opens the pooled room for creator `mid` (0: none; the robot count is not used): options,
  // desk id, seat count, fee rate, base score, CREATE_ROOM and the room record, the idle
  // dismissal (not in official club rooms, which open playing), the lifetime and the
  // one-second tick.
  void CreateRoom(int robot_count, int mid, bool limit_free) override;
  // The seat count: the option's player count, or the play type's (3) when that is 0, above
  // 9 (negative included) or 1. The table shows that many seats.
  void ResetPlayerMax() override;
  // Returns the room's own fields to their pooled values (the framework calls it when the
  // room is released).
  void RoomClean() override;

  // The normalised seat count that every loop over the seats uses.
  int SeatCount() const { return static_cast<int>(roomcfg_.maxplayer); }
  // A seat's card record or player record; null for a missing seat. Owned by the seat.
  PokerData* GetPokerData(int seat);
  PokerData* GetPokerData(Seat* seat);
  MaJiangSeatData* GetSeatData(int seat) override;
  MaJiangSeatData* GetSeatData(Seat* seat) override;
  // The seat's stake in the running hand: nothing, a Big Pineapple hand moves money only when
  // it is settled.
  score_value_type GetSeatHandStake(Seat* seat) override;

  // Small answers of the room interface.
  const Cards_type& GetTableCards() override { return cards_; }
  bool RequestCard(const Card&) override { return false; }
  bool Check(const std::string&) override { return true; }
  size_t GetHandHogSize() override { return 0; }
  PlayerInterface* GetDealer() override { return nullptr; }
  chips_type GetGold(PlayerInterface*) override { return 0; }
  Card GetZhuaPai() override { return Card(Card::UNKNOW_SUIT, Card::UNKNOW_FACE); }
  void SetDebugCards(std::vector<int>&, std::vector<int>&, std::vector<int>&, std::vector<int>&,
                     std::vector<int>&, std::vector<int>) override {}
  void CheckEffectiveNow(int, PlayerInterface*, int) override {}
  int GetLivePlayerCount() const { return liveplayers_; }
  int GetActivePlayer() const { return activeplayer_; }
  BettingRound GetHandPhase() const { return betting_round_; }
  int GetCurrentRound() const { return m_iCurrentRound; }

  // ---- message and timer dispatch ----

  // GameRoom::OnMessage first; a command it does not take goes to this room's command table,
  // the message checked against the handler's type (a message of another type is logged and
  // dropped). Commands outside the table are ignored. Always 0. `msg` stays the caller's.
  int OnMessage(PlayerInterface* player, int cmd, google::protobuf::Message* msg) override;
  // A room timer of this room: its kind selects the action of the timer table.
  void OnTimer(std::shared_ptr<vantor2::timer2::TimerContext> ctx);
  // The card reader (5620): the cards `asker` cannot see, by suit, each suit sorted by face.
  void OnReqCardReader(PlayerInterface* asker);

  // ---- hand start and dealing ----

  // Clears the last hand: counters, the deck refilled with one shuffled pack, the hands and
  // records, every seat's hand data (fantasy levels kept only while a fantasy seat is
  // pending) and the losers of the hand.
  void GameClean() override;

  // ---- entering, seating and leaving ----

  // Seats `player` in seat `seatno` as an applicant (the buy-in seats him for good): 0, or
  // ERROR_ALREADY_SITDOWN when he has a seat, ERROR_SEAT_DISABLE for a seat that is missing or
  // taken. Raises PLAYER_SITDOWN.
  int32_t SitDown(PlayerInterface* player, int seatno) override;
  // Stands `player` up and pays his stack and pending top-up back (type 4): 0 and 351 to the
  // room; ERROR_SEAT_DISABLE without a seat; ERROR_FANTASY_ERROR (a fantasy hand is pending
  // and he holds chips) or ERROR_INSURE_WATTING (he plays the running hand) stand him up when
  // the hand ends instead. A refund that fails keeps his fund record and leaves him seated:
  // its error comes back. `type` is echoed in 351.
  int32_t SitUp(PlayerInterface* player, int type) override;
  // The stand-up request (350): SitUp, and its refusal to the asker alone. 0.
  int OnReqPlayerSitUp(PlayerInterface* player, proto::CProtoReqPlayerSitUp* req) override;
  // Releases a seated player through the kick callback; with `add_to_blacklist` he may not
  // come back for an hour. 0.
  int32_t Kick(uid_type mid, bool add_to_blacklist) override;
  // The player's link closed: his seat shows him offline to the others; in the final report
  // a seated player is released.
  void OnConnectClose(PlayerInterface* player) override;

  // ---- the hand's end, score boards and GM dismissal ----
  void OnGameOver(bool end) override;
  void FinalReport(bool rightway) override;
  int ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList* list) override;
  void GmDismiss() override;
  int CheckPopScoreBoard(PlayerInterface* player, fund_type* gold) override;
  // Refuses buy-in applications nobody answered in time and arms the next one-second tick.
  void CheckTimeOutScoreBoard();

  // The room's handlers by command and by timer kind. Each concern's file adds its lines to
  // the tables in BigPineaRoomDispatch.cpp.
  using CommandHandler = void (*)(BigPineaRoom*, PlayerInterface*, google::protobuf::Message*);
  using TimerAction = void (BigPineaRoom::*)(Seat* seat);

 protected:
  static const std::map<int, CommandHandler>& Commands();
  static const std::map<int, TimerAction>& TimerActions();

  // The connection state of `player`'s seat (40) to everyone else in the room.
  void BroadNetStat(PlayerInterface* player);
  // The stand-up itself, for a player with a seat: refund, departure records, seat cleared.
  int32_t SitUp_(PlayerInterface* player);

  // ---- timer actions (room-wide ones ignore `seat`) ----
  void OnVoteTimeout(Seat* seat);
  void OnDismissTimeout(Seat* seat);
  void OnFinalReportDelay(Seat* seat);
  void OnOneSecond(Seat* seat);
  void OnHangUpTimeout(Seat* seat);
  void OnStartTimeout(Seat* seat);
  void OnPlayingTimeout(Seat* seat);

  // ---- the per-play-type table and the room's state ----

  static std::map<int, PlayDiffCfg> s_play_cfgs_;

  Cards_type cards_;         // table cards; never filled
  int m_iCurrentRound = 0;   // street 1 to 5 of the running hand; 0 between hands
  int dealer_ = 0;           // dealer seat; 0 before the room's first hand
  int start_seat = 0;        // the first seat to act on the current street
  int liveplayers_ = 0;      // seats that take part in the running hand
  int activeplayer_ = 0;     // seat on turn; 0 none
  int fantasy_count = 0;     // seats in fantasy land for the next (or current) hand
  int pause_time = 0;        // when the creator paused the room
  score_value_type baseScore = 0;
  bool has_cost = false;     // a fee was charged in an official club fund room this hand
  bool clear_room_time_out = false;  // a lifetime timer (16 or 17) fired
  bool all_fantasy = false;  // every seat of the running hand is in fantasy land
  BettingRound betting_round_ = BettingRound::Ready;
  std::map<int, HandStrengthBp> seat_hs;  // seat -> its hand in the running hand
  std::set<int> round_mids;               // players dealt into the running hand
  std::set<int> fantasy_last_show;        // fantasy seats that have placed this hand
  std::map<int, int> seatOptionTime;      // seats whose turn runs -> turn length in seconds
  std::map<int, std::set<int>> club_mid;  // club -> players who played for it
  PlayDiffCfg* play_cfg_ = nullptr;       // this play type's entry of s_play_cfgs_
  proto::CProtoDeZhouOption* room_options_ = nullptr;  // the m_dezhou part of the options
  proto_bigpinea::CProtoRspReplayBP log_game_detail_bp_;      // replay of the running hand
  proto_bigpinea::CProtoRspTextGuideBP log_game_detail_text_bp_;  // its text replay
  proto_dezhou::CProtoPlayerGold log_gold_bp_;  // every seat's stack at the hand start
};
