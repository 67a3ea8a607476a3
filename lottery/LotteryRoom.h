#pragma once
// One lottery table: an endless chain of timed rounds against a banker. Seven cards are dealt
// at the start of a round (two hole cards, five board cards) and revealed street by street;
// between the streets the betting windows open at the odds of that moment. The room's timers
// run on its service's queue; every step runs on the event-loop thread.
//
//   Begin -> Preflop (2 s) -> Betting1 (interval) -> StopBetting1 (2 s) -> Flop (2 s)
//     -> [Betting2 -> StopBetting2 -> Turn (2 s) -> [Betting3 -> StopBetting3 -> River (2 s)]]
//     -> SettleAccounts (15 s) -> End
// A bracket is skipped when the street before it leaves nothing to bet on.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Common/game_client.pb.h"
#include "Common/lottery.pb.h"
#include "lottery/CardGeneratorLottery.h"
#include "lottery/LotteryGameConfig.h"
#include "lottery/LotteryOwed.h"
#include "lottery/LotteryPlayer.h"
#include "lottery/LotteryPots.h"
#include "lottery/LotterySettle.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

class LotteryMgr;

class LotteryRoom {
 public:
  // States of a round; a timer's type is the state its expiry enters (20 and 30 enter none).
  enum BettingRound {
    Waiting = 0,
    Begin = 1,
    Preflop = 2,
    Betting1 = 3,
    StopBetting1 = 4,
    Flop = 5,
    Betting2 = 6,
    StopBetting2 = 7,
    Turn = 8,
    Betting3 = 9,
    StopBetting3 = 10,
    River = 11,
    SettleAccounts = 12,
    End = 13,
    Second = 20,            // the one-second bet-pool tick
    AutoBeginAtStart = 30,  // the first start after creation
  };
  enum E_DEALER_TYPE { e_system_robot_dealer = 1, e_real_player_dealer = 2 };
  enum E_BROADCAST_TYPE {
    e_broadcast_view_players = 0,
    e_broadcast_bet_players = 1,
    e_broadcast_bet_and_view = 2,
  };

  struct ProcessInfo {
    int delay = 0;  // seconds in the state, also the time_len the notices announce
    bool enable_betting = false;
  };

  // `mgr` owns the room and outlives it.
  explicit LotteryRoom(LotteryMgr& mgr);
  virtual ~LotteryRoom() = default;
  LotteryRoom(const LotteryRoom&) = delete;
  LotteryRoom& operator=(const LotteryRoom&) = delete;

  // Sets the room up from the creation request, reads the personas, puts one on the bank and
  // arms the first start (1 s).
  void Init(int club_id, const proto::CProtoReqCreateCsRoom& request, int room_id,
            fund_type service_rate);
  // Takes over the betting-window length (from the next window on) and the stake cap; the
  // banker settings stay as at creation.
  void ReloadConfig(const LotteryGameConfig& config);
  // One step of the state machine for a timer of type `timer_type`.
  void OnTimer(int timer_type);
  // Closes the room now when idle, else when the running round ends.
  void WaitClose();

  // A player's lottery command `cmd` from `mid` (2002, 6201, 6203, 6205, 6208, 6210, 6213,
  // 6222; the rest are ignored). `msg` is the parsed request of the command (may be null for
  // 2002) and stays the caller's. Answers 0.
  int OnMessage(int mid, int cmd, google::protobuf::Message* msg);

  // Puts `player` in the viewers, who receive the notices: one entry a player, a view opened
  // again takes the place of his earlier one.
  void AddViewer(const LotteryPlayerPtr& player);
  // Appends `player` to the banker queue (element 0 holds the bank); the caller has made sure
  // he is not in it yet.
  void AddDealer(const LotteryPlayerPtr& player);

  // Sends `message` under `cmd` to the real players of an audience, ascending ids.
  void BroadMessage(int cmd, const google::protobuf::Message& message, int type);

  int GetID() const { return room_id_; }
  int GetCaffID() const { return caff_id_; }
  int64_t GetDeskID() const { return desk_id_; }
  int GetGameCount() const { return game_count_; }
  int GetGameState() const { return game_state_; }
  const proto::CProtoPlayType& GetPlayType() const { return playtype_; }
  const std::list<LotteryPlayerPtr>& dealers() const { return dealers_; }
  const Pots& pots() const { return pots_; }
  // Where the room's chip changes happen: its club, game id, round and id.
  LotteryChipPlace ChipPlace() const;
  // The client's game state: Waiting 1, betting 3, settlement and end 4, other rounds 2.
  int CastGameState() const;

 private:
  void StartNewGame();
  void GameEnd();
  void GameClear();
  void CloseRoom();
  void EnterState(int state);
  void NewTimer(int timer_type, long delay_ms);
  int Delay(int state) { return process_time_[state].delay; }
  void SetBettingDelay(int interval);
  // Opens a new desk on the first round of a local day: a new desk id, round 0, its room_log row.
  void LogRoom(time_t now);

  void UpdateCardTypeAndOdds();
  void NotifyPreflop();
  void NotifyStreet();
  void NotifyBetting();
  void NotifyStopBetting();
  void NotifyUpDealer();
  void NotifyDownDealer(int mid);

  int LoadSysDealerInfo();
  int AllocateSysDealer();
  void RotateDealers();
  // A real banker's cover (LotteryRoomCover.cpp): before his round his whole fund is taken and
  // parked in his fund record; it caps the bets against him and settlement gives back what is
  // left of it. A banker below down_dealer_gold, or whose fund cannot be taken, steps down
  // now and the next one (a persona when the list runs out) is tried.
  void SetBankerCoverAside();
  // Parks and takes the cover of real banker `banker`; false, with nothing changed, when his
  // fund is below the least a banker holds or cannot be parked and taken.
  bool ParkBankerCover(const LotteryPlayerPtr& banker);
  // What the banker has at the table to pay the round: a real banker's cover, a persona's
  // chips.
  fund_type BankerStake();
  // The chips shown for `player`: the cover while he banks a round, else his chips.
  fund_type ShownChips(const LotteryPlayerPtr& player);
  // The cover `player` has parked as the real banker of the round under way; 0 for anybody
  // else.
  fund_type ParkedCover(const LotteryPlayerPtr& player) const;

  // ---- Player requests, bets and pots ----
  int RemainingTime();
  void OnLotteryButton(int mid);
  void OnOpenLottery(int mid);
  void OnCloseLottery(int mid);
  LotteryPlayerPtr FindPlayer(int mid) const;
  void FillBetInfo(proto_lottery::CProtoRspOpenLottery& reply, int mid) const;
  void FillCards(proto_lottery::CProtoRspOpenLottery& reply) const;
  void OnUserBetting(int mid, const proto_lottery::CProtoReqUserBetting& request);
  int CheckUserBetting(int mid, fund_type bet, int card_type);
  int CheckUserBetChip(int mid, fund_type bet, int card_type);
  int BookBet(const LotteryPlayerPtr& player, fund_type bet, int card_type);
  // The answer to `mid`'s request refused as `lack` of chips: `lack`, or "try again" when the
  // stores could not tell (MoneyAnswers::Refused of his club fund).
  int ChipsRefusal(int mid, int lack) const;
  void NotifyUpdateBetPool();

  // ---- Banker list ----
  void OnEnterDealerList(int mid);
  void OnLeaveDealerList(int mid);
  void OnDealerList(int mid);
  int CheckUpDealer(int mid);
  void NotifyDealerNum();
  void NotifyTopThree(int mid);
  void OnLogout(int mid);
  proto_lottery::UserInfo DealerInfo(const LotteryPlayerPtr& player);

  // ---- Settlement ----
  void Settle();
  // Every real player's record of the round says what the round owes him (a real banker his
  // cover with the result, each bettor his return, each with what earlier rounds still owe
  // him), in one write before anybody is paid, so that no stop leaves a stake claimed beside a
  // payment already made: the cover's, or another bettor's while a loser's stake would be given
  // back. When Redis does not take them now, every payment waits for them (FundRecords).
  void SetClaims(const RoundSettlement& s, const LotteryPlayerPtr& banker, fund_type banker_due);
  // Writes the bettor's fee and banker records and pays him his return. True when a return
  // was credited: his chips are then the fund the credit left.
  bool PayBettor(const BettorSettlement& b, const LotteryPlayerPtr& banker);
  // Gives a real banker his cover with the round's result (`due`), kept in his fund record
  // until credited. True when it was credited, as PayBettor.
  bool PayBanker(const LotteryPlayerPtr& banker, fund_type due);
  // The settlement notices; the chips of the players in `credited` are known from their
  // credits, everybody else's are read.
  void NotifySettlement(const RoundSettlement& s, const LotteryPlayerPtr& banker,
                        const std::set<int>& credited);
  // Pays `amount` to the player (a bettor, or a real banker), with what earlier rounds still owe
  // him, and removes the fund record of what the room held of him, never one without the other
  // (LotteryOwed::Pay); nothing to pay only removes it. True when done or left to the record (a
  // credit whose answer was lost); else the record claims the whole, which stays owed and is
  // paid by the money retry once the stores take it (or by his next round, or the start-up
  // refund, whichever comes first).
  bool PayStakeRecordBack(const LotteryPlayerPtr& player, fund_type amount);
  // What settled rounds still owe real player `mid` (LotteryOwed::To): every write of his fund
  // record claims it beside the stakes or cover of the running round.
  fund_type Unpaid(int mid) { return owed_->To(mid); }

  // ---- Records ----
  std::string LogDB() const;
  std::string GameDB() const;
  std::string AppDB() const;
  void LogRecord();
  void LogGame();
  void LogCardTypePay(int mid, int card_type, fund_type bet, fund_type pay);
  // The gold-log line of a fee share `player` paid on bettor `bettor`'s result (the line
  // carries the bettor's country).
  void LogServiceFee(const LotteryPlayerPtr& player, fund_type fee, int bettor);
  // The banker's gold-log lines of what he paid bettor `mid` and won from him (with the
  // bettor's country).
  void LogDealerPay(int mid, fund_type pay);
  void LogDealerWin(int mid, fund_type win);
  void LogDealerGold(int mid, fund_type amount, int type);
  // Sends the gold-log line `statement` makes of what `player` holds after the booking and of
  // bettor `bettor`'s country: a real player's fund as his last move left it (a booking
  // moves no fund) with the cover he has parked as the round's banker, a persona's chips held
  // in memory; the country as it stands in Redis.
  void WriteGoldLine(const LotteryPlayerPtr& player, int bettor,
                     std::function<std::string(fund_type held, const std::string& country)>
                         statement);

  LotteryMgr& mgr_;
  fund_type player_service_rate_ = 5;
  int dealer_type_ = 0;
  std::map<int, LotteryPlayerPtr> m_sys_dealer_infos;
  std::vector<int> sys_dealer_mids;
  proto_lottery::CProtoGameRecord log_record_;
  proto::CProtoRspHistoryRecord::CProtoCellData log_room_brief_;
  proto::CProtoPlayType playtype_;
  int room_id_ = 0;
  // The room's serial in its players' fund records (FundRecords::NewTable), new at each Init.
  int64_t table_serial_ = 0;
  int64_t desk_id_ = 0;
  int game_count_ = 0;
  int dealer_game_count_ = 0;
  fund_type banker_cover_;  // what a real banker set aside for the running round
  int caff_id_ = 0;
  bool wait_close_ = false;
  std::map<int, bool> update_bet_pool_;  // hand type -> bets arrived since the last pool notice
  std::map<int, LotteryPlayerPtr> bet_players_;
  std::map<int, LotteryPlayerPtr> view_players_;
  std::map<int, int> leave_playerids_;
  std::list<LotteryPlayerPtr> dealers_;
  std::map<int, time_t> down_dealer_time_;
  // What settled rounds owe players and could not pay yet; new at each Init, with the serial.
  std::shared_ptr<LotteryOwed> owed_;
  bool fixed_deal_ = false;  // the round was dealt from the operator's fixed cards
  Cards cards_;
  Cards valid_cards_;
  Cards show_center_cards_;
  Pots pots_;
  std::vector<LotteryOdds> round_odds_;
  int game_state_ = Waiting;
  time_t game_state_time_ = 0;
  time_t game_time_ = 0;
  int current_card_type_ = 0;
  std::vector<int> enable_betting_cardtype_;
  time_t create_time_ = 0;
  std::string curr_date_;
  CardGeneratorLottery generator_;
  std::unordered_map<int, ProcessInfo> process_time_;
  std::vector<TopWinner> top_three_;
  int last_card_type_ = 0;
  int gold_type_ = 0;
};
