#pragma once
// The hold'em and Omaha room (play types 23 and 24). One class plays both: the variants differ
// only in data, the per-play-type record PlayDiffCfg (insurance odds by number of outs, seat
// count, hole cards per player) and the evaluator GameLogicFactory gives for the play type.
//
// The room manager builds every room once at start-up (after InitGlobalPlayCfg) and calls Init;
// the room then serves one session after another, each from CreateRoom to ClearRoom. Every
// client command for the room enters through OnMessage (the common handler of GameRoom first,
// then the room's command table) and every room timer through OnTimer (the timer table). The
// operations are defined in files named for their concern (DeZhouRoomLifecycle.cpp,
// DeZhouRoomSeating.cpp ...); each group below names its concern.
//
// Event-loop thread only. Players are plain pointers owned by the server core.

#include <boost/asio/io_service.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "dezhou/HoldemSeats.h"
#include "poker/BaseCompare.h"
#include "poker/CardInterface.h"
#include "src/GameRoom.h"
#include "src/PlayLogRecords.h"

class DeZhouRoom : public GameRoom {
 public:
  // The street of the hand.
  enum BettingRound { Begin = 1, Preflop = 2, Flop = 3, Turn = 4, River = 5, End = 6 };
  // A seat's last action (DataOfDeZhou::last_op); 0 = has not acted in this hand.
  enum OpType { None = 1, Fold = 2, Call = 3, Raise = 4, Allin = 5 };

  // One main or side pot.
  struct Pot_type {
    int index_ = 1;  // pot number, 1 for the main pot
    bool giveup = false;
    score_value_type amount_ = 0;
    score_value_type not_insure_amount_ = 0;  // what an insurance offer is based on
    std::set<int> vseats_;                    // seats contending for the pot
    std::set<int> give_seats_;                // folded seats whose chips are in it
    score_value_type insure_ = 0;
    int32_t max_no_ = 0;  // the seat leading at the insurance decision, 0 on a tie
    int32_t insure_no_ = 0;
    score_value_type max_buy_insure = 0;
    float insure_rate_ = 0;
    bool is_insure_cal = false;
    bool is_insure_pay = false;
    std::map<int, decimal_double> winners_;      // seat -> won from this pot
    std::map<int, decimal_double> player_bets_;  // seat -> put into this pot
    Cards bupoker_;                              // the outs of the pot's insurance offer
    int max_win_rate_no = 0;
    std::map<int, int> win_rate;
  };
  using Pots_type = std::vector<Pot_type>;

  // What distinguishes the variants.
  struct PlayDiffCfg {
    std::map<int, float> odds;  // insurance payout odds by number of outs (1 to 20)
    int max_players = 0;
    int handcards_count = 0;  // hole cards dealt to each player
  };

  // A command handler of the room's table: the message is the one the server core parsed for
  // the command (null for a command without one).
  using CommandHandler =
      std::function<void(DeZhouRoom*, PlayerInterface*, google::protobuf::Message*)>;
  // A timer handler of the room's table: `seat` is the seat the timer was armed for (null for
  // a room-wide timer).
  using TimerHandler = std::function<void(DeZhouRoom*, Seat*)>;

  // `room_timer` (not owned) must outlive the room.
  DeZhouRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
             RoomTimer* room_timer);
  ~DeZhouRoom() override;

  // Fills the variant table with hold'em (23) and Omaha (24), replacing what is there. The
  // room manager's maker calls it before the first room is built.
  static void InitGlobalPlayCfg();
  // The variant of `play_type`, or null.
  static const PlayDiffCfg* PlayCfg(int play_type);

  // ---- start-up, dispatch and timers (DeZhouRoomDispatch.cpp) ----

  // Binds the timer handler, gives every seat its records, keeps the kick callback and takes
  // the variant and evaluator of the room's play type. Once, before the room is used.
  void Init(KickCallBackFun& call, TaskSystem* task_system) override;
  // The common commands go to GameRoom; the others through the command table; an unknown
  // command is dropped. 0 always; a null player is logged and dropped.
  int OnMessage(PlayerInterface* player, int cmd, google::protobuf::Message* msg) override;
  // The room's timer handler: the timer table by type; a type without an entry is ignored.
  void OnTimer(const std::shared_ptr<vantor2::timer2::TimerContext>& ctx);
  // The command and timer tables (built once).
  static const std::map<int, CommandHandler>& Commands();
  static const std::map<int, TimerHandler>& Timers();
  // A dismissal vote ran out: status 2 and the dismissal.
  void OnVoteTimer();
  // The room's lifetime (16) or game time (17) ran out: outside a hand the room is dismissed,
  // during one the end of the hand ends the room.
  void OnDismissTimeOut();
  // The once-a-second timer: expired buy-in applications, then a task unit per person in the
  // running hand.
  void OnOneSecond();
  // A seat's hold ran out: a person is stood up, a robot buys in again.
  void OnHangUpTimeOut(Seat* seat);

  // ---- room state and seats ----

  // What the seat has put into the running hand; nothing once the hand is settled.
  score_value_type GetSeatHandStake(Seat* seat) override;
  // Whether the seat took part in the running hand (its player may have left since).
  bool SeatHoldsHandStake(Seat* seat) override;
  int GetLivePlayerCount() const { return liveplayers_; }
  int GetActivePlayer() const { return activeplayer_; }
  int GetBettingRound() override { return betting_round_; }
  int GetBettingRound() const { return betting_round_; }
  int GetCurrentSeat() const { return activeplayer_; }
  // A turn is being played: a running hand on a betting street with two live seats or more
  // and no insurance decision.
  bool TurnUnderWay() const;
  // True when `seat` is the current seat and its turn has been offered and not yet played: the
  // only seat whose action, or time bought, is taken. Before the hand's first turn, and while a
  // street's new cards are shown, no seat's turn is offered.
  bool TurnOffered(int seat) const;
  void SetCurrentSeat(int seat) { activeplayer_ = seat; }
  const PlayDiffCfg* play_cfg() const { return play_cfg_; }
  bool clear_room_time_out() const { return clear_room_time_out_; }
  score_value_type top_win_bet() const { return topWinBet; }

  Card GetZhuaPai() override;

  // ---- creation and lifecycle (DeZhouRoomLifecycle.cpp) ----

  // Opens the pooled room for creator `mid` (0 or below keeps the stored one): options, seat
  // count, fee rate, CREATE_ROOM, the room record and the lifetime timers.
  void CreateRoom(int robot_count, int mid, bool limit_free) override;
  // Sizes the table from the player count: 0, 1 or above 9 (a negative count too) take the
  // variant's maximum.
  void ResetPlayerMax() override;
  // Forgets the session: called by ClearRoom after the hand clean-up.
  void RoomClean() override;
  // An administrator's dismissal: status 3, the records of a started room, every seated
  // player's money back, everybody out, the room cleared.
  void GmDismiss() override;
  // Ends the session; a hand cut off first gives the chips of players who left it during
  // the hand back to them, by id, before the common clearing returns the seated players'.
  void ClearRoom(bool notify, bool stop_server) override;

  // ---- entering, seating and leaving (DeZhouRoomSeating.cpp) ----

  // A player joins, or comes back to a room he is still in; he is told the table and, on a
  // real entry, the others are told about him. 0.
  int32_t Enter(PlayerInterface* player) override;
  // Seats `player` (who holds no seat) in `seatno` as an applicant: -74 when he holds a seat,
  // -84 when the seat is taken or still carries a departed player's chips in the running hand.
  int32_t SitDown(PlayerInterface* player, int seatno) override;
  // Stands `player` up and pays his chips and pending buy-in back; `type` goes out as the
  // notice's win_top_flag. -84 without a seat; -94 while his seat is in the running hand (he
  // stands up when it ends); -101 when the refund failed (he stays seated with his chips).
  int32_t SitUp(PlayerInterface* player, int type) override;
  // Command 350: SitUp; a refusal is answered to the player alone. 0.
  int OnReqPlayerSitUp(PlayerInterface* player, proto::CProtoReqPlayerSitUp* req) override;
  // Stands a seated player up and takes him out of the room; his figures are kept for his
  // return. 0, or SitUp's refusal (on -94 he leaves when the hand ends).
  int32_t Leave(PlayerInterface* player) override;
  // A seated player is made to leave through the kick callback; an onlooker stays. 0.
  int32_t Kick(uid_type mid, bool add_to_blacklist) override;

  // ---- entry notices (DeZhouRoomEntry.cpp) ----

  void NotifyPlayerEnter(PlayerInterface* player, bool curline);         // 30
  void SendOthersInfoToMe(PlayerInterface* player, bool really_enter);  // 358
  void NotifyPlayerSitDownToMe(PlayerInterface* player);                // 349 per seat
  void BroadCastMeEnter(PlayerInterface* player);  // 31 about him to everybody
  void SnapShotSend(PlayerInterface* other, PlayerInterface* player);  // 31 about other

  // ---- room queries (DeZhouRoomQueries.cpp; the player list and kicks are GameRoom's) ----

  // The room's insurance pool and system share on the player list (5229).
  void AddInsuranceTotals(proto_dezhou::CProtoRspRoomPlayers* list) override;
  // 5233: another player's profile card as this club sees it (5234).
  void OnReqPlayerInfo(PlayerInterface* player, proto_dezhou::CProtoReqPlayerInfo* req);

  // ---- table snapshot and reconnection (DeZhouRoomSnapshot.cpp) ----

  // The table as `player` may see it (sent as `cmd`, 5214 on entry), then, during a turn or an
  // insurance decision, what is running: his unanswered insurance offer (5247, 5246), his own
  // turn offered again, or whose turn it is (5211 with the seat and seconds only). The seconds
  // shown are what is left; no clock is touched.
  void TableSnapShot(PlayerInterface* player, int cmd);
  // Fills the snapshot: room and hand state, the pause's seconds left, one chip entry per pot
  // (the whole pool before any pot), every seat dealt in (4 when it folded), the viewer's own
  // pre-selected action and his view of the cards.
  void PackTableProto(PlayerInterface* player, proto_dezhou::CProtoNotifyTableShotDZ& msg);
  // A seated player is shown connected again (40 to the others) and, during a hand, gets his
  // cards and stake (5212), or during insurance the room sees every hand again; then 41.
  void OnReConnect(PlayerInterface* player);

  // ---- the hand's replay and text history (DeZhouRoomSteps.cpp) ----

  // Appends a step of code `action` (CProtoStepsInfoDZ::emActionType) for seat `seatid` (0 for
  // the table) to the replay record: the amount when above -1, the turn's options (9), the
  // pots (13), the result (14), a card show whenever given, a purchase (19), a payment (20).
  // Returns the step, owned by the record.
  proto_dezhou::CProtoStepsInfoDZ* LogAction(
      int action, int seatid, decimal_double iParam,
      const proto_dezhou::CProtoRspUserOperationDZ* op = nullptr,
      const proto_dezhou::CProtoRspShowCardDZ* start_cards = nullptr,
      const proto_dezhou::CProtoNotifyPotChips* pot = nullptr,
      const proto_dezhou::CProtoNotifyCalScoreDZ* report_round = nullptr,
      const proto_dezhou::CProtoRspBuyInsurance* buy = nullptr, decimal_double pay = 0);
  // The same for the text history, with the seat's player and `final_score` (his stack after
  // the step): the pots (13), the written result (15), the cards of steps 10 to 12, a purchase
  // (19), a payment (20).
  proto_dezhou::CProtoStepsInfoDZ* LogTextAction(
      int action, int seatid, decimal_double iParam, decimal_double final_score,
      const proto_dezhou::CProtoCardDZ* cards = nullptr,
      const proto_dezhou::CProtoAccountGuideCal* report_round = nullptr,
      const proto_dezhou::CProtoNotifyPotChips* pot = nullptr,
      const proto_dezhou::CProtoRspBuyInsurance* buy = nullptr, decimal_double pay = 0);

  // ---- buy-in applications (DeZhouRoomApply.cpp) ----

  int CheckPopScoreBoard(PlayerInterface* player, fund_type* gold) override;
  // Refuses every application left unanswered for 180 s (the creator's never expire) and
  // re-arms the once-a-second timer.
  void CheckTimeOutScoreBoard();
  int ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList* ack) override;
  // Approved top-ups go into the stacks; at every hand start, before the deal.
  void OnLoadScoreBoard();

  // ---- side pots and chip collection (DeZhouRoomPots.cpp) ----

  // Rebuilds `pots` from the hand totals of the seats of `table`: the pots of the all-in levels,
  // then those of the levels the seats reached above them. A folded seat's chips join the level
  // above them; a seat without a player gives chips but contends for nothing; chips nobody
  // matched make a last pot of their payers alone. The pots hold every chip of the totals.
  // DataOfDeZhou::bet serves as each seat's remainder that no pot has taken (0 at the end).
  static void BuildPots(Table* table, Pots_type* pots);
  // BuildPots on the room's pots; nothing once the insurance round froze them (is_collect).
  void StepCollectBets();
  // Appends one pot of the whole chips_pool for the live seats that bet (settlement, when the
  // hand built none).
  void CollectBets();
  // Rebuilds the pots when a seat is all in, tells the table (5232) and records it in the
  // replay and, with `recy`, in the text history.
  void SendChipPool(bool recy);

  // ---- showdown and settlement (DeZhouRoomSettle.cpp) ----

  // The showdown: the live hands of `gl` become `cl`, the table sees every hand when more than
  // one is live (5209), and m_iWinner groups the seats strongest first. Nothing after a
  // fold-out.
  void ShowGame();
  // Pays `pot` to the best of `tcl` (its contenders' hands) in equal shares; with no hand among
  // them the pot goes back to its contributors.
  void SettleOnePot(std::vector<HsBasePtr>& tcl, Pot_type& pot);
  // Settles the hand once: pays every pot, records the losers, takes and books the service fee
  // of every winner, checks that every chip reached a stack or a fee, reports the hand and ends
  // it. A hand already settled is refused (logged).
  void SettleRound();

  // ---- hand result report (DeZhouRoomReport.cpp) ----

  // Whether the room's game time is over.
  bool GameTimeOver();
  // Fills the result notice, tells the table (5210) and records it with the written account.
  void EndCalScore(proto_dezhou::CProtoNotifyCalScoreDZ& notice);
  void PackRoundReport(proto_dezhou::CProtoNotifyCalScoreDZ& notice);
  void TextAccountGuide(proto_dezhou::CProtoAccountGuideCal& account);

  // ---- end of the hand (DeZhouRoomGameOver.cpp) ----

  // Stops the hand's timers, writes its statistics and records, ends the room when its game
  // time is over, else settles every seat's fate and arms the next hand.
  void OnGameOver(bool bEnd) override;
  // Resets the hand: at every hand start and when the room is cleared.
  void GameClean() override;

  // ---- statistics and final report (DeZhouRoomStats.cpp) ----

  // Every seated player's figures after the hand, his statistics and his table amount in Redis.
  void StatData(bool final_report);
  // One player's statistics of this hand (`bFold`: he folded now); nothing for a robot.
  void UpdatePlayerGameStat(PlayerInterface* player, bool bFold);
  // The room's final report to everybody in it, with the player rows of the play log.
  void FinalReport(bool rightway) override;

  // ---- play-log records (DeZhouRoomRecords.cpp) ----

  void LogRoomBrief() override;
  void LogGame(int iDealer) override;
  // One player_room_log row per playing player (and departed one) and club.
  void LogPlayerRoom();

  // ---- hand history, collections, hiding and gifts (DeZhouRoomHistory.cpp) ----

  // 5240: a finished hand's text history (5241), with only the hole cards the asking player
  // may see. The running hand and a room not in play answer nothing.
  void OnReqTextGuide(PlayerInterface* player, proto_dezhou::CProtoReqTextGuide* msg);
  // 5264: the price of hiding one's records now (5265): 2000, or 0 within a day of the last
  // purchase.
  void OnReqGetHideCost(PlayerInterface* player, proto_dezhou::CProtoReqGetHideCost* msg);
  // The row of a gift (GameRoom::OnReqGiftGiving).
  void LogGift(int sender, int receiver, int item) override;

  // ---- hand start: readiness, dealer, positions, ante and blinds (DeZhouRoomHandStart.cpp) ----

  // The lines of a refused ready request (GameRoom::OnReady): a repeated mark is logged, a
  // request from no seat of his is not.
  void LogReadyUnchanged(PlayerInterface* player, int requested) override;
  // Starts a hand when the room runs and two or more seats can pay; removes the players who
  // asked to leave first, and ends the room instead when a dismissal is pending or the server
  // stops.
  void CheckCanStartGame() override;
  // Two or more seats can play the next hand.
  bool CanStartHand() override;
  // The seats that can pay the blinds and the ante (stack + pending buy-in >= 2 x small blind +
  // ante) and are seated to play.
  int GetActivityplayers();
  // The start sequence of a hand, from the clean-up to the first turn's timer.
  void StartNewGame() override;
  // Hand preparation of every occupied seat: records, the ready bit of the seats dealt in, the
  // extension count back to 1, the table amounts in Redis.
  void NewGameReady();
  // The first dealer of the room (see HoldemSeats::FirstDealer).
  int GetZhuangByDZ();
  // Marks the positions of the hand from the dealer's seat.
  void SetSeatIdentification(int dealer);
  // The ante of every seat in the hand (5262) and the hand-played task unit of every person.
  void OnBaseChip();
  // The blinds, and a big blind from every newcomer (5213), and the chips of the table into the
  // room's record.
  void NotifyStartGame();
  // Walks round the table (see HoldemSeats): the next visible seat, the next live seat (logged
  // when none), and the next seat that can still act.
  int GetNextPlayer(int seat);
  int GetNextValidSeat(int seat);
  int GetNextLivePlayer(int seat);
  int GetNextRealPlayer(int seat);
  // The room options read as amounts.
  decimal_double SmallBlind();
  decimal_double Ante();

  // ---- dealing (DeZhouRoomDeal.cpp) ----

  // Deals the hole cards of a new hand and fills the replay record's head.
  void OnDealHole();
  // The shuffled deal: every seat in the hand takes its cards from the top of a fresh deck.
  void GenCardsWithLuck();
  // The recorded hand of an official robot game; the shuffled deal instead when a person sits
  // at the table or the record does not fit it (the record is then forgotten).
  void GenCardsWithConfig();
  // Clears `round_comm_cards` and fills it with the next `round_card_number` board cards, taken
  // out of the deck (the recorded board first); fewer only when the board would pass five.
  void GetRoundCommCards(int round_card_number, Cards& round_comm_cards);

  // ---- betting rounds and turn order (DeZhouRoomBetting.cpp) ----

  // The hand's seats as the betting sees them; a view, valid while the room lives.
  HoldemSeats Seats();
  int FindCurMaxScore();
  int NotAllinCount();
  int AllinCount();
  bool CheckAllChipEq();
  bool HasNotOpPlayer();
  void CleanZeroFactor();
  // Closes the street when its bets are complete and deals the next one (or ends the betting
  // after the river); otherwise only tells the table the chips.
  void SetBettingRound(int seat, bool insure);
  // The next-turn step: the showdown when betting is over, the run-out when nobody can bet any
  // more, otherwise the next seat's clock and offer (after the board's delay).
  void GoToNextPlayer();
  // Offers the turn to `seat` (5211 and 5201), unless its pre-selected action plays it a second
  // later; `from_cutline`: a returning player's own turn shown again with its seconds left, not
  // told to the table, not counted as an offer, no clock touched.
  void SendPlayerOp(int seat, bool from_cutline);

  // ---- player actions: raise, call and fold (DeZhouRoomActions.cpp) ----

  // Command 5202: a bet or raise of m_iFactor (what the seat adds now); all of the stack is an
  // all-in; an amount that is not a legal raise is answered -43.
  void OnRaise(PlayerInterface* player, proto_dezhou::CProtoReqDoubleDZ* req);
  // Command 5204 (bAuto false), the time-out and the pre-selected actions (bAuto true).
  void OnCall(PlayerInterface* player, bool bAuto);
  // Command 5206 (iActive 1), the time-out (iActive 2, bAuto true). A fold that leaves one seat
  // ends the hand 3 s later.
  void OnFold(PlayerInterface* player, int iActive, bool bAuto);

  // ---- pre-actions, the turn clock, pause and extension (DeZhouRoomClock.cpp) ----

  // Command 5216: the action the seat plays when its turn comes (0 to 4); refused on its own
  // turn.
  void OnPreOperation(PlayerInterface* player, proto_dezhou::CProtoReqPreOprationDZ* req);
  // After every action: each seat that can act gets its pre-selection refreshed and its amount
  // to call (5217).
  void UpdatePlayerPreOperation();
  // (Re)starts the current seat's time-out: a check when it owes nothing, else a fold.
  void AutoOp();
  // The time-out (45, 46) or a pre-selected action plays the current seat.
  void OnTurnTimeOut(bool fold);
  // Command 5224 (and the end of a hand with `sys_pause`): the creator pauses the room.
  void OnPauseGame(PlayerInterface* player, bool sys_pause);
  // Command 5226 (and the pause's own end with `time_out`): the room runs again.
  void OnContinueGame(PlayerInterface* player, bool time_out);
  // Command 5253: fifteen more seconds for the current seat, paid in room cards first.
  void OnReqAddDelayTime(PlayerInterface* player);

  // ---- best-hand display and shown cards (DeZhouRoomBestHand.cpp) ----

  // Ranks every seat of the hand on the board, marks the pot leaders and sends everybody his
  // view (5218); the street's betting then starts from the dealer.
  void SendBestCardToPlayer();
  // Fills `msg` with `viewer`'s view: his own cards only, the board, the seats still in.
  void PackShowCard(PlayerInterface* viewer, proto_dezhou::CProtoRspShowCardDZ* msg);
  // `viewer`'s view as the other players may see it: a hand still contending at an all-in or a
  // showdown whole, any other only with the hole cards its player chose to show.
  void PackShownCards(PlayerInterface* viewer, proto_dezhou::CProtoRspShowCardDZ* msg);
  // Command 5260: shows or hides one of the player's hole cards; -97 for a card he does not
  // hold.
  void OnReqShowFoldCard(PlayerInterface* player, proto_dezhou::CProtoReqShowFoldCard* req);
  // The wait after a fold-out (58): the shown cards to the table, then the settlement.
  void OnFoldShowDelay();

  // ---- all-in insurance (DeZhouRoomInsurance.cpp, DeZhouRoomInsurancePay.cpp) ----

  // After the flop or turn betting with at most one player able to bet: offers every pot leader
  // (two or three contenders, 1 to 14 outs) insurance and opens the window `dealy_t` + 0.5 s
  // later; false, with nothing changed, when nobody is offered (the caller deals on). Never
  // while the creator plays in the hand.
  bool InsuranceRound(int dealy_t);
  // The outs of `seatno` in the pot numbered `pot_index`, with the contenders' win chances.
  void CalBuCardsCount(int seatno, int pot_index);
  // Every hand at the table for the decision (5209 with is_insure): live hands whole, folded
  // ones as shown.
  void InsureanceShow();
  // The window opens (timer 57): 5247 to the table, each leader his offer (5246) and 20 s.
  void OnInsureShowCard();
  // A leader's 20 s ran out (timer 55): he refuses.
  void OnBuyInsureTimeOut(Seat* seat);
  // After a turn card was settled (timer 56): the next offer, or the river.
  void OnInsureNotifyDelay();
  // Command 5248: a leader buys on his offered pots (within the caps, cut to total_amount) or
  // refuses (type 0); when every leader has answered the next card comes. A request that does
  // not fit is logged and not answered.
  void OnReqBuyInsurance(PlayerInterface* player, proto_dezhou::CProtoReqBuyInsurance* req);
  // Settles the bought pots against the card just dealt, then shows down after the river or
  // waits for the next offer after the turn.
  void InsurancePayment(bool insure);
  // What the hand's insurance debts yielded when they were collected.
  struct InsuranceCollected {
    decimal_double from_wins;    // taken from the buyers' winnings of the hand
    decimal_double from_stacks;  // taken from their chips behind
  };
  // At the hand's settlement, after the pots are shared out and before the service fee: every
  // premium of a missed insurance is collected from its buyer (his winnings first, then his
  // chips behind; what he does not have is lost) and goes to its insurer.
  InsuranceCollected CollectInsuranceDebts();

  // ---- the paid view of the remaining board (DeZhouRoomRemainBoard.cpp) ----

  // Command 5250: within 3 s of a fold-out before the river, a player of the hand pays room cards
  // (charged first) to see the missing board and his best hand with it (5251); the table is told
  // (5252). The same cards for every viewer of the hand.
  void OnReqShowRemainCard(PlayerInterface* player);

 protected:
  // Arms (or restarts) a room-wide timer.
  void ArmTimer(long ms, RoomTimerContext::TimerType type) { NewTimer(ms, type, nullptr); }

  // Hand helpers (DeZhouRoomHandStart.cpp, DeZhouRoomDeal.cpp, DeZhouRoomBetting.cpp,
  // DeZhouRoomActions.cpp, DeZhouRoomClock.cpp, DeZhouRoomBestHand.cpp).
  static constexpr long kCheckOverMs = 600000;
  static constexpr long kSettleDelayMs = 2000;
  static constexpr long kPreOpDelayMs = 1000;
  static constexpr long kFoldShowDelayMs = 3000;
  // Whether the seat may be dealt into a hand: seated to play and able to pay its posts.
  bool CanPlayHand(Seat* seat);
  // Loads the recorded hand of an official robot game for this hand (its dealer too), or
  // forgets any.
  void ChooseScriptedDeal();
  // Moves up to `amount` (never more than the stack) from the seat into the hand as a post;
  // the post taken.
  decimal_double Post(Seat* seat, decimal_double amount);
  // Gives `hole` to the seat and records the deal in the text history.
  void GiveHoleCards(Seat* seat, const Cards& hole);
  // Everybody's view of the deal (5218), recorded in the replay.
  void ShowDealtCards();
  // Deals `cards` board cards as `street`, shows them and delays the next turn.
  void DealStreet(BettingRound street, int cards, int delay_seconds);
  // Shows the hands and deals the board out when nobody can bet; true when the showdown is
  // armed.
  bool RunOut();
  // The checks every action shares; the acting seat, or null (logged) when refused.
  Seat* ActingSeat(PlayerInterface* player, bool fold);
  void UpdateOfflineCount(PlayerInterface* player, const DataOfDeZhou& dz, bool bAuto);
  // Moves `amount` from the seat's stack into the hand (a call, bet or raise; 0 is a check).
  void PutIn(Seat* seat, decimal_double amount);
  // The folded seat's result record and the player's figures.
  void RecordFold(Seat* seat);
  // The remaining board's offer to every seat of a hand won by folds (not on the river).
  void OfferRemainingBoard();
  // The insurance decision, then the street's completion and the next turn after an action.
  void EndOfAction(int seat);
  // Whether the street's betting leaves room for insurance: flop or turn, the option on, bets
  // level with at most one player able to bet.
  bool InsuranceDue();
  // The leader of every pot with two or three contenders, for the insurance decision.
  void MarkPotLeaders();
  // The win chance fields of a live viewer's view during insurance.
  void PackWinRate(int seatno, proto_dezhou::CProtoRspShowCardDZ* msg);
  // The timer held by a pause (48 or 50), resumed by the continue; 0 for none.
  int held_turn_timer_ = 0;
  // When the current turn's time-out fires (seconds); what a returning player is shown as left.
  time_t turn_deadline_ = 0;

  // Insurance helpers (DeZhouRoomInsurance.cpp, DeZhouRoomInsurancePay.cpp).
  static constexpr long kInsureNotifyDelayMs = 1000;
  // When the leaders' time to answer the open insurance offers runs out (seconds).
  time_t insure_deadline_ = 0;
  // A premium owed for a missed insurance, collected at the hand's settlement.
  struct InsuranceDebt {
    int seat;
    int mid;
    decimal_double premium;
    bool system;  // the insurer: the system, else the creator's club fund
  };
  // The offer to one leader, into insure_info_ when anything can be bought.
  void OfferInsurance(int seatno);
  // Checks every item of a purchase of `player` in `seatno`; the accepted amounts by pot number,
  // or false (logged) when one item refuses the whole request.
  bool CheckPurchase(PlayerInterface* player, int seatno,
                     const proto_dezhou::CProtoReqBuyInsurance& req,
                     std::map<int, decimal_double>* bought);
  // Records the purchase on its pots and tells the table; the gross the insurer may pay.
  decimal_double CommitPurchase(Seat* seat, const std::map<int, decimal_double>& bought);
  // The bought pots against the last board card: outs paid, misses owed.
  void SettleInsuredPots(Seat* creator_seat, fund_type creator_fund);
  // Debits the creator's fund of `total` for the payouts `paid` (buyer id -> payout), named
  // first in each buyer's fund record as money his claim gains once the debit is made. True
  // when the debit was made or its outcome is not known yet (booked as the creator's until it
  // is found out: SystemPaysIfNotMade); false when it was not or cannot be named (the records
  // claim what they did, and the system pays).
  bool CreatorPaysInsurance(const std::map<int, decimal_double>& paid, decimal_double total,
                            fund_type creator_fund);
  // The creator's debit `debit` of `payouts`, whose outcome is not known yet, was booked as his
  // payment of the hand's outs: found not made, the system paid them and is booked as their
  // insurer instead, in this session's balances and its summary rows; a session that ended
  // first (the room gone or opened again) is left as it is, the finding logged at ERROR.
  void SystemPaysIfNotMade(const std::string& debit, decimal_double payouts);
  // The buyer's account line of an insurance movement (reason 19).
  void LogInsuranceMoney(PlayerInterface* player, decimal_double change, decimal_double stack);
  // Premiums owed in this hand, in the order they fell due.
  std::vector<InsuranceDebt> insurance_debts_;

  // Seating helpers (DeZhouRoomSeating.cpp).
  int32_t SitUp_(PlayerInterface* player);
  int32_t Leave_(PlayerInterface* player);
  // A returning player gets his figures, applications and carry records back; anyone else
  // starts the room's sums afresh.
  void RestoreDeparted(PlayerInterface* player);
  // The records that make a winner bring his winnings back and that count his losses.
  void RecordDeparture(PlayerInterface* player, const MaJiangSeatData& data);
  // Departed players' money (DeZhouRoomDeparted.cpp).
  // The stakes of seats `mid` left in the running hand and what settled hands owe him from
  // such seats: his fund record claims them beside any seat he holds here.
  fund_type ClaimedBesideSeat(int mid) override;
  // All his fund record claims of this table: ClaimedBesideSeat and his seat's amount.
  fund_type RecordClaimOf(int mid);
  // Pays players who left the running hand (a hand cut off) their stakes, and what settled
  // hands still owe them; what is not paid stays claimed in their records, for the money retry
  // once the room is cleared (and beside the seat of one still seated here until he stands up).
  void ReturnDepartedStakes();
  // `mid`'s stakes in the running hand and what settled hands owe him here are no longer the
  // room's to pay: claimed in his record with the rest, they are paid with it (a dismissal
  // whose payment of his seat was not made).
  void ForgetDepartedStakes(int mid);
  // At settlement: what the pots gave back to seats whose player left during the hand (chips of
  // his that nobody matched) is owed to those players from now on; answers that amount.
  score_value_type ReturnToDepartedSeats();
  // Adds the fund records of the players who left the settled hand to the hand's records: each
  // claims what is owed to him and any seat he holds here.
  void DepartedRecords(std::vector<AccountStore::TableFund>* funds);
  // Pays what is owed to departed players, once the hand's records are written; what is not
  // paid stays owed, and claimed, until the next hand's end.
  void PayDepartedOwed();
  // Pays `amount` of what player `mid`'s fund record claims (`claim`) to him (club fund or
  // gold), the record lowered with it (FundRecords::PayOut); whether he was paid. A payment
  // whose answer was lost stays owed, and claimed, until it is found out (departed_paying_):
  // the player is paid nothing else meanwhile; found paid, it is no longer owed.
  bool PayDepartedPlayer(int mid, fund_type amount, fund_type claim);
  // The player description of 358, 349 and 31 for `viewer`.
  void PackPlayerDescription(PlayerInterface* described, PlayerInterface* viewer,
                             proto::CProtoNotifyAddPlayer* info);

  // Settlement helpers (DeZhouRoomSettle.cpp).
  // Gives a pot back to the seats that put chips in it (the whole hand's totals for a pot
  // without per-seat bets): the chips that nobody matched, or, logged as an anomaly, a pot
  // whose contenders have no hand.
  void RefundPot(Pot_type& pot);
  // The fee steps of one winning seat: the fee on its net win, credited to the creator first
  // (not taken when that fails), taken from its winnings, the rest onto its stack, booked.
  void TakeServiceFee(Seat* seat, int cost_rate);
  // The chips of the seats' stacks.
  score_value_type StacksOnTable();
  // The ERROR line and debug assertion when the pot paid out and the fees do not account for
  // every chip of the hand.
  void CheckSettlementConserves(score_value_type stacks_before, score_value_type paid_out,
                                score_value_type to_departed,
                                const InsuranceCollected& premiums);

  // End-of-hand helpers (DeZhouRoomGameOver.cpp).
  // One seat after the hand: it stays, stands up, is put on hold or moves on.
  void SeatAfterHand(Seat* seat);
  // Keeps the chips a leaving player takes away for his return (and his table win from
  // topWinBet up, with `with_win`); forgets them when he takes no more than he brought.
  void RecordChipsTaken(PlayerInterface* player, const MaJiangSeatData& data, bool with_win);

  // Play-log helpers (DeZhouRoomRecords.cpp).
  // The play-log database of the room's play type.
  std::string PlayLogDb();
  // The room's part of a player row, then a playing player's and a departed one's.
  PlayerRoomRow PlayerRoomRowOf(time_t end);
  PlayerRoomRow PlayerRoomRowOf(PlayerInterface* player, time_t end);
  PlayerRoomRow PlayerRoomRowOf(const SeatDZ& left, time_t end);
  // Writes `row` once for every club the player played for in the room.
  void LogPlayerRoomRows(PlayerRoomRow row);

  // History helpers (DeZhouRoomHistory.cpp).
  // Takes out of a stored text history every hole card `viewer` may not see: other seats'
  // dealt cards, and in the written result the cards neither shown down nor shown by choice.
  static void MaskTextHistory(PlayerInterface* viewer, proto_dezhou::CProtoRspTextGuide* history);

  // ---- variant and hand state (Part of the room state; see the member notes) ----
  int32_t activeplayer_ = 0;      // the seat whose turn it is
  int32_t dealer_ = 0;            // the dealer button, kept across hands
  int32_t current_op = 0;         // the seat whose offered turn runs, 0 when none runs
  std::vector<std::vector<int>> m_iWinner;  // live seats at showdown, strongest group first
  int sb_ = 0;
  int bb_ = 0;
  score_value_type sb_score = 0;
  score_value_type bb_score = 0;
  score_value_type total_blind_score_ = 0;
  score_value_type total_base_score_ = 0;
  std::set<int> cur_round_bet_player;  // seats that put chips in during this betting round
  score_value_type cur_bet_amount = 0;
  BettingRound betting_round_ = Preflop;
  score_value_type chips_pool = 0;  // every chip put into the middle in this hand
  score_value_type start_factor = 0;
  Cards Center_Cards_;            // board cards dealt so far
  Cards Comm_Cards_;              // undealt board shown to a buyer of the remaining board
  std::vector<Cards> m_vTestCards;  // scripted hole cards of a robot game, per seat
  Cards Test_Gen_Cards;             // scripted board of a robot game
  Pots_type pots_;
  std::map<int, SeatDZ> fold_seat;  // player id -> result record of a folded player
  int32_t liveplayers_ = 0;
  std::vector<HsBasePtr> cl;  // hands of the live seats at showdown
  std::vector<HsBasePtr> gl;  // hands of the best-hand display and insurance
  bool bGuo = false;
  int dealy_time = 0;
  bool isEnd = false;
  int32_t start_op_time = 0;
  int32_t used_op_time = 0;
  int32_t cur_op_time = 0;
  fund_type total_gold = 0;  // buy-ins taken in the room
  score_value_type max_pool = 0;
  bool clear_room_time_out_ = false;  // the room's lifetime or game time ran out
  bool new_round = false;
  bool has_cost = false;
  std::set<int> round_mids;  // player ids dealt into this hand
  std::set<int> pot_max_seatnos_;
  std::map<int, std::set<int>> seatno_pots_insert;
  std::set<int> pot_pay_seatnos_;
  score_value_type baoxian_pot = 0;
  score_value_type ins = 0;
  score_value_type xitong_pay = 0;
  score_value_type xitong_ins = 0;
  score_value_type total_insure = 0;
  bool is_collect = false;
  bool preflop_raise = false;
  std::map<int, decimal_double> club_insure;
  std::map<int, std::set<int>> club_mid;
  bool new_allin = false;
  bool room_pause = false;
  int preflop_raise_count = 0;
  bool show_remain_card = false;
  bool show_fold_card = false;
  int32_t end_time = 0;
  std::map<int, proto_dezhou::CProtoNotifyInsuranceInfo> insure_info_;
  score_value_type topWinBet = 0;  // a win above it moves an official room's player on
  proto::CProtoDeZhouOption* room_options_ = nullptr;  // inside m_pb_playtype_
  proto_dezhou::CProtoRspReplayDZ log_game_detail_dz_;
  proto_dezhou::CProtoRspTextGuide log_game_detail_text_dz_;
  proto_dezhou::CProtoPlayerGold log_gold;
  const PlayDiffCfg* play_cfg_ = nullptr;  // this room's variant; null for another play type
  GameLogicBase* logic_ = nullptr;         // process-wide evaluator, not owned
  // Seat -> id of the player who stood up from it during the running hand, his chips still
  // in the pot (the seat's factor_list_); the seat stays free until the hand is over.
  std::map<int, int> departed_stake_owner_;
  // Player id -> what settled hands owe him from seats he left during them, not paid yet.
  std::map<int, fund_type> departed_owed_;
  // Players whose payment (PayDepartedPlayer) is not found out yet.
  std::set<int> departed_paying_;

  static std::map<int, PlayDiffCfg> s_play_cfgs_;
};
