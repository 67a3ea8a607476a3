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

struct PlayerRoomRow;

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
  // The seat's stake in the running hand: nothing, a Big Pineapple hand moves money only when
  // it is settled.
  score_value_type GetSeatHandStake(Seat* seat) override;

  // Small answers of the room interface.
  Card GetZhuaPai() override { return Card(Card::UNKNOW_SUIT, Card::UNKNOW_FACE); }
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

  // The lines of a refused ready request (GameRoom::OnReady).
  void LogReadyWithoutSeat(PlayerInterface* player) override;
  void LogReadyUnchanged(PlayerInterface* player, int requested) override;
  // Between hands: completes a pending dismissal, or starts a hand when two seats can play,
  // the room plays and the whole deal fits one pack; else the room waits.
  void CheckCanStartGame() override;
  // Two or more seats can play the next hand and its whole deal fits one pack.
  bool CanStartHand() override;
  // Clears the last hand: counters, the deck refilled with one shuffled pack, the hands and
  // records, every seat's hand data (fantasy levels kept only while a fantasy seat is
  // pending) and the losers of the hand.
  void GameClean() override;
  // The seats that can play the next hand.
  int GetActivityplayers();
  // The seats that take part and are not in fantasy land.
  int GetNotFantasyPlayers();
  // The first seat after `iSeatNo` (round the table) that takes part and has not finished;
  // with `flag` fantasy seats are skipped while ordinary seats remain. 0 when none.
  int GetNextValidSeat(int iSeatNo, bool flag);

  // ---- turns, placing and hosting ----

  // The placing request (5604): checked in order, refusals only logged; an accepted
  // placement is shown to the room on the seat's turn and only confirmed to its player before.
  void handlerPlayingPlaceCards(PlayerInterface* player,
                                proto_bigpinea::CProtoReqUserPlaceCards* msg);
  // The player takes over from hosting (352; the request is not read): 353 to the room, or
  // -83 to him alone when he was not hosted.
  void OnReqTuoGuan(PlayerInterface* player, google::protobuf::Message* msg);
  // Seat views: the player's own, the others' (nothing of the current deal before it is
  // shown) and the end-of-hand one.
  enum { kOwnView = 0, kOthersView = 1, kEndView = 2 };
  // Fills `msg` with the view `flag` of `player`'s seat, and the seats that take part.
  void PackShowCard(PlayerInterface* player, proto_bigpinea::CProtoRspShowCardBP* msg, int flag);

  // ---- entering, seating and leaving ----

  // The player comes in or back: his record of an earlier stay restored, the join answer, the
  // room, the others, the seated players, his card to everyone (a first entry only), the
  // table and, during a hand, his own hand. 0, or the framework's refusal.
  int32_t Enter(PlayerInterface* player) override;
  // Stands the player up and takes him out, keeping the record of his stay; during his hand
  // the stand-up's refusal comes back and he leaves when the hand ends.
  int32_t Leave(PlayerInterface* player) override;

  // Seats `player` in seat `seatno` as an applicant (the buy-in seats him for good): 0, or
  // ERROR_ALREADY_SITDOWN when he has a seat, ERROR_SEAT_DISABLE for a seat that is missing or
  // taken.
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

  // ---- the hand's end and its settlement ----

  // Whether every seat of the hand holds thirteen placed cards that were shown this street;
  // marks those seats finished.
  bool isGameOver();
  // Ends the running hand once: settles it, books the results, decides the fantasy levels,
  // shows the result (5607, 5618), writes the records and shows it for 5 s (timer 61). A call
  // while no hand runs only logs.
  void OnGameOver(bool end) override;
  // The chips of the occupied seats, pending top-ups included: what the room holds of the
  // players' money.
  fund_type ChipsOnTable();

  // ---- records and statistics ----

  // One step of the running hand's replay: cards dealt (action 1, `hand_cards`), cards placed
  // (2, `showcard`) or the result (4, `text`); the pointers are copied from, not kept.
  void LogAction(int action, int seatid, const proto_bigpinea::CProtoRspShowCardBP* showcard,
                 const proto_bigpinea::CProtoAccountGuideCalBP* text,
                 const proto_bigpinea::CProtoCardBP* hand_cards);
  // One step of the running hand's text replay: the result.
  void LogTextAction(const proto_bigpinea::CProtoAccountGuideCalBP* text);
  // The hand's results into every player's statistics, fund record and money log, the clubs
  // played for and the hall's tasks.
  void StatData(bool fold);
  // The hand's row of the play log.
  void LogGame(int iDealer) override;
  // Every player's row of the session, once per club he played for, those who left included.
  void LogPlayerRoom();
  // The room's row of the play log (status 0 before the first hand, then 1).
  void LogRoomBrief() override;
  // The row of a gift sent at the table (GameRoom::OnReqGiftGiving).
  void LogGift(int sender, int receiver, int item) override;
  // The final report (5610) to the room; the room state becomes FinalReport.
  void FinalReport(bool rightway) override;

  // ---- score boards and GM dismissal ----

  // How `player` comes to the table: kPopApply (with *gold the amount to apply for when he left
  // with more than he holds now), kPopSeatNow with *gold, or kPopWait while an application in
  // range is pending; a pending one out of range is refused. kPopMoneyUnread when what he holds
  // could not be read.
  int CheckPopScoreBoard(PlayerInterface* player, fund_type* gold) override;
  // Every application of the players in the room and of those who left, but the creator's.
  int ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList* list) override;
  // Refuses buy-in applications nobody answered in 180 s (the creator's are never timed out)
  // and arms the next one-second tick.
  void CheckTimeOutScoreBoard();
  // Moves the top-ups granted during the last hand onto the stacks (hand start).
  void OnLoadScoreBoard();
  // The administrator's dismissal: the records of a playing room, every stack paid back (a
  // failed refund keeps the player's fund record and the others go on), everybody out, the
  // room cleared.
  void GmDismiss() override;

  // ---- player requests in the room ----

  // The creator's pause (5224): during a hand the running turns keep their seconds (at least
  // one) and stand still with the street delay, for at most 600 s (timer 53); between hands
  // the room only waits. 5225 to the room, or its error to the requester alone: -88 outside a
  // playing room, -259 while a hand is being settled, -209 for anybody but the creator.
  void OnPauseGame(PlayerInterface* player);
  // The resume (5226; timer 53 with `time_out`): 5227 to the room (-209 for anybody but the
  // creator, the room staying paused); the paused turns run on with their seconds (5603), a
  // street paused before its first turn gets it, and between hands the start check runs.
  void OnContinueGame(PlayerInterface* player, bool time_out);
  // 15 more seconds of the requester's own running turn (5614): the first purchase is free,
  // the n-th costs DelayPrice(n - 1) cards, charged before it is granted (-85 to him alone
  // when short or refused). 5615 to the room with the next purchase's price.
  void OnReqAddDelayTime(PlayerInterface* player);
  // A player's Big Pineapple profile card (5234).
  void OnReqPlayerInfo(PlayerInterface* player, proto_dezhou::CProtoReqPlayerInfo* req);
  // The text replay of a finished hand of this desk (5617); nothing for the running hand or
  // outside a playing room.
  void OnReqTextGuide(PlayerInterface* player, proto_bigpinea::CProtoReqTextGuideBP* req);
  // The hiding price (5265): the configured price, or 0 inside a paid day.
  void OnReqGetHideCost(PlayerInterface* player);
  // The price in cards of a purchase of extra time after `purchases` earlier ones: 0 for the
  // first, then base score x 100 doubling with each, capped.
  fund_type DelayPrice(int purchases) const;

  // The room's handlers by command and by timer kind. Each concern's file adds its lines to
  // the tables in BigPineaRoomDispatch.cpp.
  using CommandHandler = void (*)(BigPineaRoom*, PlayerInterface*, google::protobuf::Message*);
  using TimerAction = void (BigPineaRoom::*)(Seat* seat);

 protected:
  static const std::map<int, CommandHandler>& Commands();
  static const std::map<int, TimerAction>& TimerActions();

  // The stand-up itself, for a player with a seat: refund, departure records, seat cleared.
  int32_t SitUp_(PlayerInterface* player);
  // Empties an occupied seat: chips, hand data and states cleared, the player unseated.
  void ClearSeat(Seat* seat);

  // ---- the hand's end: steps ----

  // The pairwise settlement: points, capped losses shared among the winners, the fees, the
  // stacks and the losers of the hand. Chips are conserved (ERROR line and assertion).
  void SettleRound();
  // Takes the service fee from the winner of `seat` after crediting the creator (fee not taken
  // when that fails); books it for the agent accounting unless the winner is the creator.
  // Returns the fee taken.
  fund_type ChargeServiceFee(Seat* seat);
  // The fantasy level of every seat for the next hand, and fantasy_count.
  void CheckFantasy();
  // The result notices 5607 and 5618 to the room, and the result into the replays.
  void GameOverPacker();
  // The end-of-hand step for a seat of the finished hand: it leaves, is put on hold or stood
  // up (false), or plays on (true).
  bool EndHandForSeat(Seat* seat);
  // Puts a seat without enough chips on hold for 180 s (5220, timer 52).
  void HoldSeat(Seat* seat);
  // The hand's result of `player` into his money log (gold_log or card_log, type 15).
  void UpdatePlayerGameStat(PlayerInterface* player, bool fold);
  // The road info of a seat's finished hand in the hand summary.
  void FillRoadInfo(Seat* seat, const HandStrengthBp& hand, int dealer,
                    proto::CSubHistoryRoundRoadInfo* info);
  // Writes `row` once for every club its player played for in this room.
  void WritePlayerRoomRows(PlayerRoomRow row);
  // One application into the list.
  void AddApplication(const PlayerInterface::PlayerStatInfo& info, int uid,
                      const std::string& nickname, const std::string& img, int bet_rate,
                      proto::CProtoRspApplyScoreBoardList* list);
  // The play-log database of this play type; empty when unconfigured.
  const std::string& PlayLogDb() const;

  // ---- hand start: steps ----

  // A hand: dealer, the start notice, the first street, and the first turn after timer 59.
  void StartNewGame() override;
  // Prepares every occupied seat: buy-in totals and start stacks; the seats that can play
  // take part (Ready bit), the others not.
  void NewGameReady();
  // Whether `seat` can play the next hand (chips, seat state, fantasy pending).
  bool CanPlay(Seat* seat);
  // Whether one pack covers the deal of every seat that can play (17 cards for an ordinary
  // seat, 13 + level, 14 at level 4, for a fantasy seat).
  bool DealFitsThePack();
  // Among the seats that take part, the one that sat down first; 0 when none.
  int GetDealerSeat();
  // The start notice (5601), the stacks into Redis and the room's play log.
  void NotifyStartGame();
  // The first street and the replay's header.
  void OnDealHole();
  // Deals one street and tells every player what he may see of it (5611, 5620).
  void GenCardsWithLuck(bool first_flag);
  // A fantasy seat beside two ordinary seats is dealt on street 4.
  bool FantasyDealDeferred();
  // The pause before a street's first turn: (1 + ceil(0.4 x seats in the hand)) s.
  long StartDelayMs() const;

  // ---- turns: steps ----

  // Gives `iSeatNo` its turn (fantasy seats theirs when the last ordinary turns run) and tells
  // the room who is on turn (5603).
  void SendPlayerOp(int iSeatNo);
  // The turn to the next seat, or the next street when it comes back to the start seat.
  void GoToNextPlayer();
  void SetBettingRound();
  void RestPlayerRoundFlag();
  // Confirms a placement to its player (`flag` 1, and every fantasy placement) or shows it to
  // the room; reveals the fantasy seats once every seat holds thirteen cards; then the game
  // over or the next turn.
  void handlerPlayingShowCards(PlayerInterface* player, int flag);
  // Seats that hold thirteen cards placed.
  int GetSelectCardsFinishCount();
  void playing_timeout(PlayerInterface* player);
  // A time-out: places for the player (`flag` 1) or shows his early placement (0).
  void AutoOp(PlayerInterface* player, int flag);
  // Places the deal automatically; the second time-out in a row hosts the seat.
  void HandlerHosting(PlayerInterface* player);
  // Rows, foul flag and the debug line of a hand after a placement.
  void Evaluate(HandStrengthBp* hand);
  // Shows `seat`'s placement to the room (5606), into the replay, and the card reader.
  void ShowPlacement(Seat* seat);
  void StartTurn(Seat* seat, int op_time, long timer_ms);
  void EndTurn(Seat* seat);
  void SendTurnNotice(Seat* seat);
  // The seat of `player` when it takes part in the hand; else null, logged as `function`.
  Seat* PlayingSeat(PlayerInterface* player, const char* function);
  // The think time of the options, in seconds.
  int ThinkTime() const;

  // ---- entering: views ----

  void NotifyPlayerEnter(PlayerInterface* player, bool reconnect);
  void SendOthersInfoToMe(PlayerInterface* player, bool reconnect);
  void NotifyPlayerSitDownToMe(PlayerInterface* player);
  void BroadCastMeEnter(PlayerInterface* player);
  // The table snapshot under `cmd`.
  void TableSnapShot(PlayerInterface* player, int cmd);
  void PackTableProto(PlayerInterface* viewer, proto_bigpinea::CProtoNotifyTableShotBP& snapshot);
  void OnReConnect(PlayerInterface* player);
  // `about`'s card in the room as `viewer` sees it (others' addresses masked).
  void FillPlayerCard(PlayerInterface* about, PlayerInterface* viewer,
                      proto::CProtoNotifyAddPlayer* info);
  static std::string IpFor(PlayerInterface* about, PlayerInterface* viewer);
  // Keeps the leaving player's record, tells the others and takes him out.
  int32_t Leave_(PlayerInterface* player);

  // ---- timer actions (room-wide ones ignore `seat`) ----
  void OnVoteTimeout(Seat* seat);
  void OnDismissTimeout(Seat* seat);
  void OnFinalReportDelay(Seat* seat);
  void OnOneSecond(Seat* seat);
  void OnHangUpTimeout(Seat* seat);
  void OnStartTimeout(Seat* seat);
  void OnPlayingTimeout(Seat* seat);
  // 61: the end-of-hand step (lifetime, leavers, broke seats, a lone fantasy player).
  void OnPrereadyTimeout(Seat* seat);
  // 62: the start check of the next hand.
  void OnReadyTimeout(Seat* seat);
  // 53: a pause ends by itself.
  void OnPauseTimeout(Seat* seat);
  // The price of the next purchase of extra time and its seconds, when `player` bought some.
  void FillTurnPrice(PlayerInterface* player, proto_bigpinea::CProtoCurOpInfo* info);

  // ---- the per-play-type table and the room's state ----

  static std::map<int, PlayDiffCfg> s_play_cfgs_;

  int m_iCurrentRound = 0;   // street 1 to 5 of the running hand; 0 between hands
  int dealer_ = 0;           // dealer seat; 0 before the room's first hand
  int start_seat = 0;        // the first seat to act on the current street
  int liveplayers_ = 0;      // seats that take part in the running hand
  int activeplayer_ = 0;     // seat on turn; 0 none
  int fantasy_count = 0;     // seats in fantasy land for the next (or current) hand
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
