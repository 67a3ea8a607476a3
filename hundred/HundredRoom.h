#pragma once
// The hundred-player banker room (play type 26). Seat 1 holds the banker (a player who queued
// for it, or a system banker persona); seats 2 to 5 are the four betting areas on which anyone
// in the room stakes against the banker. From its opening until it is dismissed the room plays
// an endless cycle of timed rounds, whether or not anybody is in it:
//
//   62 ready (5 s) -> 59 start (2 s: banker chosen, table shown) -> 60 betting (think time,
//   with 47 ticking every second) -> deal, settle, results -> 61 shown (10 s) -> 62 ...
//
// A dismissal asked for during a round takes effect at the next timer 62. Cards come from the
// room's deck, shuffled by the strong random source, and go to the positions exactly as dealt:
// the server never steers outcomes.
//
// Event-loop thread only. Players are plain pointers owned by the server core.

#include <boost/asio/io_service.hpp>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/dezhou.pb.h"
#include "Common/hundred.pb.h"
#include "hundred/GamelogicHR.h"
#include "hundred/HandStrengthHR.h"
#include "hundred/HundredBetCheck.h"
#include "hundred/HundredData.h"
#include "hundred/HundredPayouts.h"
#include "hundred/HundredRoundRecords.h"
#include "src/GameRoom.h"

namespace proto_dezhou {
class CProtoRspPlayerInfo;
}  // namespace proto_dezhou

class HundredRoom : public GameRoom {
 public:
  static constexpr int kPlayType = 26;

  // The round step (game_stpe_).
  enum emGameStep { emGs_Wait = 0, emGs_Start = 1, emGs_Betting = 2, emGs_GameEnd = 3 };
  // Seat numbers of the banker and the areas; the values of proto_hundred::emPorkerPostion.
  enum emPosition {
    emPos_Dealer = 1,
    emPos_Spades = 2,
    emPos_Hearts = 3,
    emPos_Clubs = 4,
    emPos_Diamonds = 5,
  };
  // The kind of banker (dealer_); 0 until the first banker is set.
  enum emDealerType { emDlt_SysDealer = 1, emDlt_PlyDealer = 2 };
  // Action codes of the per-step log (game_player_log).
  enum emGameAction {
    emGA_Start = 1,
    emGA_Betting = 2,
    emGA_UpDealer = 3,
    emGA_DownDealer = 4,
    emGA_Deal = 5,
    emGA_Settlement = 6,
    emGA_PrizeAward = 7,
    emGA_PrizePool = 8,
    emGA_StoPool = 9,
    emGA_SysNetProfit = 10,
  };
  // The hundred room has no betting rounds; GetBettingRound reports this one value.
  enum BettingRound { kNoBettingRound = 0 };

  // What differs between the play types this class serves.
  struct PlayDiffCfg {
    int32_t max_players = 0;  // seat count when the room options give none that fits
  };

  // The phase lengths of the round cycle.
  static constexpr long kReadyMs = 5000;      // timer 62
  static constexpr long kStartMs = 2000;      // timer 59
  static constexpr long kTickMs = 1000;       // timer 47
  static constexpr long kResultMs = 10000;    // timer 61
  static constexpr int kThinkTime = 15;       // seconds of betting, set at every opening
  static constexpr int kLastRound = 999999;   // after it the desk id is renewed
  static constexpr int kIdleRounds = 4;       // rounds a member may sit out before release
  static constexpr int kKickBarSeconds = 3600;

  // Registers this class's entry of the per-play-type table; once, before the first room of
  // type 26 is built.
  static void InitGlobalPlayCfg();

  // `room_timer` (not owned) must outlive the room, the event loop too.
  HundredRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
              RoomTimer* room_timer);
  ~HundredRoom() override;

  // ---- set-up (HundredRoom.cpp) ----

  // Binds the timer handler, gives every seat its records, keeps the kick callback, and
  // builds the first chip list. Once, after construction; `task_system` is not used.
  void Init(KickCallBackFun& call, TaskSystem* task_system) override;
  // Opens the room for a session of creator `creater_mid`: desk id, seats, think time, money
  // type, settings and personas read, CREATE_ROOM raised, the round cycle started.
  void CreateRoom(int robot_count, int creater_mid, bool limit_free) override;
  // Shared commands first (GameRoom), then the room's own table; every other command is
  // ignored. Always 0; a null player is logged and the command dropped.
  int OnMessage(PlayerInterface* player, int cmd, google::protobuf::Message* msg) override;
  // The timers of the round cycle; any other kind is ignored.
  void OnTimer(const std::shared_ptr<vantor2::timer2::TimerContext>& ctx);

  // ---- settings (HundredRoomConfig.cpp) ----

  // Reads the settings row of the room's money type: 0 when read; -1 when the row is missing,
  // unreadable or breaks a rule, and the defaults apply (with an ERROR line).
  int InitGameConfig();
  // Reads the personas of the room's money type afresh: 0, or -1 (none) when the query fails.
  int LoadSysDealerInfo();
  // Rebuilds the chip list from the official-club hundred setting; x10 in gold rooms.
  void loadBaseConfig();
  // The settings block of the start notice and the table snapshot.
  void PackGameConfig(proto_hundred::CsubGameConfig* cfg);
  const GameConfig& settings() const { return game_config; }

  // ---- the round cycle (HundredRoomCycle.cpp) ----

  // Timer 62: carries out a pending dismissal (a stopping server counts as one), else starts
  // a round.
  void CheckCanStartGame() override;
  void StartNewGame() override;
  void NotifyStartGame();
  // Fills the shown players of the start notice (three richest, three biggest net winners of
  // the last round not shown yet, the banker last) and sets the table's stake cap.
  void GetLuckyStarTycoon(proto_hundred::CProtoNotifyStartGameHR* msg);
  // Timer 59: betting opens.
  void StartTimeOut();
  // Timer 47: the table's stakes to everyone, re-armed while betting lasts.
  void UpdatePlayerBet();
  // Timer 60: betting ends.
  void PlayingTimeOut();
  // Ends the round: all round timers cancelled, the deal, the results, timer 61. The flag is
  // not used.
  void OnGameOver(bool bEnd) override;
  // Timer 61: round clean-up, queue purge, banker step-down, idle sweep, timer 62.
  void HandlerPreready();
  // Clears the round's state and every seat's round record; the banker's count survives.
  void GameClean() override;

  // ---- dealing (HundredRoomDeal.cpp) ----

  // A fresh shuffled pack; five cards to each position in seat order, exactly as dealt.
  void OnDealHole();
  // 1 when `a` is stronger, -1 weaker, 0 equal: ranking, then the hand cards' faces.
  static int CompareHR(const HandStrengthHR& a, const HandStrengthHR& b);
  // Strict strongest-first order of hands, for sorting.
  static bool TempCompareHR(const HandStrengthHR& a, const HandStrengthHR& b);

  // ---- the banker queue (HundredRoomDealer.cpp) ----

  void OnReqGetUpDealList(PlayerInterface* player);
  void OnReqApplyUpDeal(PlayerInterface* player);
  void OnReqApplyDownDeal(PlayerInterface* player);
  // Makes sure the round has a banker who can pay it: a player banker sets his cover aside
  // (or steps down now), the next banker is installed while the current one stepped down;
  // broadcasts 5816 when the banker changed or on the first round.
  void ChoseDealer();
  // Installs the first queue entry that can serve (a player with banUp, or a persona), else a
  // system banker, and queues a persona when none waits.
  void InstallNextBanker();
  // Drops queue entries that are neither present players nor personas, or below banUp.
  void CheckUpList();
  bool CheckSysDealerUpList();
  // Installs `player` on seat 1 as banker, or (null) a system banker.
  void SetDealer(PlayerInterface* player);
  void DealerClean();
  // The next persona of the shuffled draw (removed from it unless `keep`); 0 without personas.
  int32_t ChoseSysDealerMid(int keep);
  // Re-draws the score of persona `mid` when it is below banUp.
  void RandomSysDealerUpScore(int mid);
  // A persona's fresh score: a whole number from banUp to 3 x banUp.
  decimal_double DrawPersonaScore();
  // Adds a round's result to a persona's score; nothing for another mid.
  void UpdataSysDealerScore(decimal_double delta, int mid);

  // ---- membership and seating (HundredRoomMembers.cpp) ----

  int32_t Enter(PlayerInterface* player) override;
  // 0, or -309 (a stake in the round), -308 / -307 / -84 (the banker may not stand up).
  int32_t Leave(PlayerInterface* player) override;
  int32_t Kick(uid_type mid, bool add_to_blacklist) override;
  // Seats `player` on seat `seatno` (the queue uses seat 1): 0, or -74 when he holds a seat.
  int32_t SitDown(PlayerInterface* player, int seatno) override;
  // Stands the banker up between rounds: 0, -84, -308 (rounds and fund left, connected),
  // -307 (not between rounds). `type` is not used.
  int32_t SitUp(PlayerInterface* player, int type) override;
  void RoomClean() override;
  void ResetPlayerMax() override;
  void NotifyTablePlayerInfo(PlayerInterface* player);
  void TableSnapShot(PlayerInterface* player);

  // ---- balances and the per-step log (HundredRoomBalance.cpp) ----

  // A member's balance read afresh: his club fund in the room's club (fund room) or his gold
  // (gold room); none when the database gave no answer, so that a decision on it answers "try
  // again", never a lack.
  std::optional<decimal_double> ReadPlayerGoleNum(PlayerInterface* player);
  // The same, 0 when it was not read: for what shows or records it.
  decimal_double GetPlayerGoleNum(PlayerInterface* player);
  // The same by id; someone not in the room is read from the database.
  decimal_double GetPlayerGoleNum(int mid);
  // A member's money as the room's rules and lists count it: his balance, and for a player
  // banker the cover he set aside for the running round as well; ReadMemberBalance's is none
  // when his balance was not read.
  decimal_double MemberBalance(PlayerInterface* player);
  std::optional<decimal_double> ReadMemberBalance(PlayerInterface* player);
  // The cover `player` set aside as the running round's banker; 0 for anyone else.
  decimal_double CoverOf(PlayerInterface* player) const;
  // One texas_hundred_player_log row.
  void game_player_log(int mid, int type, const std::string& info, decimal_double change,
                       decimal_double after);
  // The same row, without a text, as a record of the settling round's money (BookRecord).
  void BookPlayerLog(int mid, int type, decimal_double change, decimal_double after);
  // The statement of that row, as the room stands now.
  std::string PlayerLogStatement(int mid, int type, const std::string& info,
                                 decimal_double change, decimal_double after);

  // ---- stakes (HundredRoomBetting.cpp) ----

  // A stake request (5803), accepted as a whole or refused with its error value (nothing
  // changed) to the requester alone. An accepted stake is parked in the player's fund record
  // and taken from his money before it is booked on the areas; the answer goes to the whole
  // room when he is shown at the table.
  void OnReqUserBetting(PlayerInterface* player, proto_hundred::CProtoReqUserBetting* msg);

  // ---- settlement (HundredRoomSettle.cpp) ----

  // Settles the dealt round: each area against the banker (strictly stronger wins even
  // money), the players' payouts less fees, the jackpot prizes, the banker's result, the
  // losers' fee rows, the members paid (a player banker gets back his cover with his result)
  // and the streak counters. Checks that the round's money adds up (an ERROR line otherwise).
  void SettleRound();
  // The players' payouts and fees.
  void CalBetAmount();
  // The jackpot prizes of the banker's hand and of staked areas, from the pool as read at the
  // start of the settlement; none when the guarded debit of the pool fails.
  void CalPrizeReward();
  // The banker's result: a system banker's profit split or loss paid by the reservoir, a
  // player banker's fee.
  void CalDealAmount();
  // The system's gain of the round divided among the players' countries as they stand now
  // (read aside: the records follow later), one record each.
  void DivideSysProfitByCountry();
  // Adds `change` to the stored jackpot (a debit only when the pool covers it) or reservoir
  // of `gold_type` (HundredRoomPools.cpp): 0 when the row changed, -1 otherwise. A change whose
  // answer is lost counts as made, but for a jackpot debit, which counts as not made; either is
  // completed that way once found out.
  static int UpdatePrizePool(decimal_double change, int gold_type);
  static int UpdateStorePool(decimal_double change, int gold_type);
  // Makes in one change of the stored pools what they pay the running round's members and what
  // they take of it: the jackpot's prizes (`jackpot`, debited only when the pool covers it, of
  // which `to_reservoir` is a system banker's prize and `prizes` the members', member id ->
  // share), and a system banker's result (the reservoir pays his loss; his win goes in parts
  // into the reservoir and the jackpot). Every member's fund record names that change
  // as making his claim what the round owes him (RoundDues), all written in one round trip
  // before it is made, so that a stop at any point leaves either the stakes claimed and the
  // pools as they were, or the round's dues claimed and the pools paid. True when the change
  // was made, or may have been: its answer lost, the records name it until it is found out
  // (pools_pending_), each member owed what the table claimed of him (unpaid_; a player banker's
  // cover with it) until then, and then the round's dues (made) or that (not made), as a next
  // start would pay them; false when it was not, `*named` telling whether the records could
  // name it (false: nothing moved). Call it before the banker's result is booked
  // (CalDealAmount): a player banker's fee is counted here.
  bool PayFromPools(decimal_double jackpot, decimal_double to_reservoir,
                    const std::map<int, fund_type>& prizes, bool* named);
  // Books one texas_hundred_prize_log row: `mid` won `award` with a hand of `ranking`
  // (BookRecord).
  void InsterPrizeLog(int mid, decimal_double award, int ranking, const std::string& name);
  // Keeps `record` with the settling round's records until the round's money is known moved:
  // it goes out then, or never when the round turns out void (its pools' payment found not
  // made). Between rounds it goes at once (HundredRoomRecords.cpp).
  void BookRecord(std::function<void()> record) override;

  // ---- the players' money (HundredRoomGold.cpp) ----

  // One change of a player's money in the room's currency, with its record's texts; a member's
  // (`member` set) tells him his new money when it is made.
  struct MoneyMove {
    PlayerInterface* member = nullptr;
    FundChange fund;   // fund rooms
    CardChange cards;  // gold rooms
  };
  // The change of `mid`'s money by `change`, `gold` being his money before it: club fund in
  // fund rooms, gold (whole units) in gold rooms.
  MoneyMove MoveOf(int mid, decimal_double change, decimal_double gold, int type);
  // Makes `move` under the id it is given, holding values only (FundRecords::Credit); the fund
  // it leaves goes to `*after` in fund rooms.
  FundRecords::Credit CreditOf(const MoneyMove& move,
                               std::shared_ptr<fund_type> after = nullptr) const;
  // The same in a room of `gold_type`.
  static FundRecords::Credit CreditOf(int gold_type, const MoneyMove& move,
                                      std::shared_ptr<fund_type> after = nullptr);
  // What the record of a move of a player who is not in the room says of the room, as its
  // session stands now.
  struct MovePlace {
    int gold_type = 0;
    int club_id = 0;
    int game_id = 0;
    int game_count = 0;
    int room_id = 0;
  };
  MovePlace PlaceOfMoves();
  // The change of `mid`'s money by `change` for a player not in the room, `gold` being his money
  // before it (as MoveOf).
  static MoneyMove AbsentMoveOf(const MovePlace& place, int mid, decimal_double change,
                                decimal_double gold, int type);
  // The money of a player not in the room, in its currency, read from the database.
  static decimal_double AbsentBalance(const MovePlace& place, int mid);
  // Tells a member his money after `move`: `fund` in fund rooms, the gold count read again.
  void TellMoney(const MoneyMove& move, fund_type fund);
  // Makes that change under `change_id` (a new id when empty): what became of it
  // (AccountStore::ChangeClubFund; a debit is never taken below zero). A member is told his new
  // money; a robot's moves at once or not at all.
  MoneyOutcome UpdataPlayerGoldNum(int mid, decimal_double change, decimal_double gold, int type,
                                   const std::string& change_id = std::string());
  // Books the gold or card record of a change of the settling round made elsewhere
  // (`cur_gold`: the money it is recorded against, `after_gold`: the money after it; id 0
  // stands for the system) as RecordOf makes it (BookRecord). 0.
  int InsertPlayerGoldlog(int mid, decimal_double change, decimal_double cur_gold,
                          decimal_double after_gold, int type);
  // That record, as the room and the player stand now: a member's room cards are stated as his
  // player holds them, with his agent; anybody else's record is made by id.
  HundredRoundRecords::Record RecordOf(int mid, decimal_double change, decimal_double cur_gold,
                                       decimal_double after_gold, int type);

  // ---- what settled rounds still owe (HundredRoomUnpaid.cpp) ----

  // What the table owes `mid` beyond his stakes and cover of the running round becomes `amount`
  // (unpaid_; none when not above 0). Whatever is left is handed to the money retry
  // (RetryUnpaid), so that it is paid as soon as the stores take it, whether or not the room
  // plays another round.
  void Owe(int mid, fund_type amount);
  // The money retry pays what the table owes `mid` out of his fund record (queued once per table
  // and player), with `type` as the credit's occasion: unpaid_ while this session lasts
  // (PayUnpaid), as a settlement of the room would pay it; once the session has ended, whatever
  // its table still claims of him, which is then all his (PayEndedClaim). Either way the claim
  // tells the settlements, the retry and the start-up refund alike what is left: whichever comes
  // first pays it, once.
  void RetryUnpaid(int mid, int type);
  // One try at paying unpaid_[mid]: true when nothing of it is left.
  bool PayUnpaid(int mid);
  // One try at paying `holder.mid` all that `holder.table`, of a session that has ended, still
  // claims of him: true when nothing is left, or its credit's answer was lost and the record
  // names it until it is found out (FundRecords::PayOut finishes it).
  static bool PayEndedClaim(const FundRecords::Holder& holder, const MovePlace& place, int type);

  // ---- round results (HundredRoomResults.cpp) ----

  // The result notices of a settled round, in order: cards, banker, members, jackpot.
  void GameOverPacket();
  // 5806 with every position's cards, ranking and result; the round goes in front of the
  // win/lose history (20 rounds at most); the deal's action row.
  void PacketShowCards();
  // 5807: the banker's result (its jackpot share added to dealer_win_lose_money) and where it
  // beat the areas.
  void GameOverDealerInfo();
  // 5808 to each member: his last stakes, the results of the shown players who staked and
  // his own; the last round's stakes, payouts and funds kept for the next round's table;
  // members who sat the round out (never the banker) count one more idle round.
  void GameOverPlayerInfo();
  // 5826 when the jackpot paid: the first jackpot hand and every winner's share.
  void GameOverPrizeAwerd();

  // ---- records and histories (HundredRoomRecords.cpp) ----

  // The round's row (game_log) when somebody staked or the jackpot paid; `iDealer` unused.
  void LogGame(int iDealer) override;
  // A player_texas_hundred_log row per member who staked and, when anybody staked or the
  // jackpot paid, one for the banker; booked with the round's records (BookRecord).
  void LogPlayerRoom();
  // The room's row (room_log, replaced every round) when somebody staked.
  void LogRoomBrief() override;
  // 5821: the areas' results of the last rounds, newest first.
  void OnReqHistoryList(PlayerInterface* player);
  // 5825: the jackpot awards of the room's money type in the last 30 days, newest first, in
  // pages of 50 sent at once (ten pages at most; one empty page when there are none or the
  // query fails). The rows are read at most once a round.
  void OnReqPrizeHistoryList(PlayerInterface* player);
  // A record's time without its year: "2020-03-04 05:06:07" gives "03-04 05:06:07".
  static std::string PrizeTimeText(const std::string& log_time);

  // ---- members' requests and the GM dismissal (HundredRoomRequests.cpp) ----

  // 5229: every member with his money and its change since he came; a system banker too.
  void OnRoomPlayers(PlayerInterface* player);
  // 5234: a persona's card, else the player's as `player` sees it.
  void OnReqPlayerInfo(PlayerInterface* player, proto_dezhou::CProtoReqPlayerInfo* req);
  // Fills the card of persona `mid` with its 7-day banker statistics; nothing for another
  // mid.
  void GetSysDealerInfo(int mid, proto_dezhou::CProtoRspPlayerInfo* reply);
  // 5265: the hiding price when a new period must be bought, else 0.
  void OnReqGetHideCost(PlayerInterface* player);
  // The row of a gift (GameRoom::OnReqGiftGiving; in this room only the banker is seated).
  void LogGift(int sender, int receiver, int item) override;
  // An administrator's dismissal: the round and room recorded while playing, every stake and a
  // player banker's cover of a round still taking stakes refunded by id (the fund record then
  // keeps only what earlier rounds still owe him; a failure logged and passed and the record
  // kept), the banker stood up, everybody out, the room cleared.
  void GmDismiss() override;

  // ---- fixed answers of the framework ----

  Card GetZhuaPai() override { return Card(-1); }
  int ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList*) override { return 0; }
  void FinalReport(bool) override {}
  int OnReqPlayerSitUp(PlayerInterface*, proto::CProtoReqPlayerSitUp*) override { return 0; }
  int CheckPopScoreBoard(PlayerInterface*, fund_type*) override { return 0; }
  // Stakes are taken from the players' money when they bet, never kept on a seat.
  score_value_type GetSeatHandStake(Seat*) override { return 0; }
  int GetRetainDecimalBit() override { return gold_type_ == emGt_Fund ? 1 : 0; }
  int GetBettingRound() override { return betting_round_; }
  int GetMinBaseScore() override { return base_bets.empty() ? 0 : base_bets.front(); }
  int GetMaxBaseSore() override { return base_bets.empty() ? 0 : base_bets.back(); }
  int GetGoldType() override { return gold_type_; }
  int GetDealerType() override { return dealer_; }
  void SetChangeConfig() override { ChangeConfig = true; }

  // ---- reads for the other parts and the tests ----

  int game_step() const { return game_stpe_; }
  int game_count() const { return game_count_; }
  int dealer_kind() const { return dealer_; }
  const ShowPlayInfo& dealer_info() const { return DealerInfo; }
  const std::list<int32_t>& up_dealer_list() const { return UpDealerList; }
  const std::vector<int32_t>& chip_values() const { return base_bets; }
  const std::map<int, SysDealerInfo>& personas() const { return m_sys_dealer_infos; }
  const std::map<int, ShowPlayInfo>& shown_players() const { return showUserInfo; }
  decimal_double table_cap() const { return max_bet_; }

 protected:
  // Amounts as text with the room's decimals.
  std::string Money(decimal_double amount) { return amount.str(GetRetainDecimalBit()); }
  // The queue list of 5813, 5815, 5816 and 5818: the banker first (with `banker_identity`),
  // then every queued player or persona. With `purge`, a mid that is neither is dropped.
  void PackUpList(google::protobuf::RepeatedPtrField<proto_hundred::CsubPlayersInfo>* list,
                  int banker_identity, bool purge);
  // The balance queue rules compare with banUp: a player's in the room (none when it could not
  // be read), else a persona's score; none for anyone else.
  std::optional<decimal_double> QueueBalance(int mid);
  bool IsPersona(int mid) const { return m_sys_dealer_infos.count(mid) != 0; }
  // Clears the player's seat without checks. 0.
  int SitUp_(PlayerInterface* player);
  // Stands the banker up without checks and tells the room (5819). 0.
  int StandBankerUp(PlayerInterface* player);
  // The banker `mid` leaves seat 1 (5819 to everyone).
  void BroadDownDeal(int mid);
  // Takes the player out of the room without checks. -1 while he holds a seat.
  int Leave_(PlayerInterface* player);
  // The banker steps down at the end of a round when his rules say so (HandlerPreready).
  void CheckDealerStepDown();
  // Round start, player banker (HundredRoomCover.cpp): his whole fund becomes the round's cover
  // (the cap of the stakes, shown as his fund); at or below banDown, or when it cannot be
  // taken, he steps down instead.
  void SetBankerCoverAside();
  // Parks `cover` in the banker's fund record, then takes it from his money; false, with the
  // record put back, when either fails.
  bool ParkBankerCover(PlayerInterface* banker, fund_type cover);
  // Releases the members who sat out too many rounds or lost their connection.
  void SweepIdleMembers();
  // The table's stake cap, the betting times and the ten round totals back to 0.
  void ClearRoundTotals();
  // The room's player count of its options: positions 2 .. this are the areas.
  int AreaEnd() { return GetCommPlayType()->m_playercount(); }

  // ---- results and records helpers (HundredRoomResults.cpp, HundredRoomRecords.cpp) ----

  // One member's round result in 5808, `self` marking the receiver's own.
  void FillRoundResult(int mid, bool self, decimal_double fund,
                       proto_hundred::CsubCalScoreHR* result);
  // A jackpot winner's name: a member's nickname, a persona's name, else empty.
  std::string WinnerName(int mid);
  // The play-log database of the room's play type.
  const std::string& PlayLogDb();
  // Fills log_room_brief_; `with_bases` adds the chip range and money type.
  void FillRoomBrief(bool with_bases);
  // The escaped round record of `mid` with result `score`.
  std::string RoundDetail(int mid, decimal_double score);
  // Reads the jackpot history unless this round's is kept; false when the query failed.
  bool LoadPrizeHistory();
  // Records whose round is known moved: each goes out as it is added.
  static std::shared_ptr<HundredRoundRecords> MadeRecords();

  std::vector<proto_hundred::CProtoRspPrizeHistoryList::CProtoItem> prize_history_;
  int prize_history_round_ = -1;  // the round the kept history was read in; -1 none
  int64_t prize_history_desk_ = 0;

  // ---- settlement steps (HundredRoomBetting.cpp, HundredRoomSettle.cpp) ----

  // The pools at the start of a settlement, to check the round's money against.
  struct PoolLevels {
    decimal_double jackpot;
    decimal_double reservoir;
  };
  // What the stake checks need to know of `player` (whose money is `fund`) and the table.
  HundredBetContext BetContext(PlayerInterface* player, fund_type fund);
  // What the settled round owes a member, each part credited as its own kind: the payout
  // (stakes back, winnings less the fee, a player banker's cover with his result, and what an
  // earlier credit failed to pay) and the jackpot share.
  struct MemberDue {
    fund_type payout = 0;
    fund_type prize = 0;

    fund_type Total() const { return payout + prize; }
  };
  // Credits of earlier rounds whose answers were lost are found out, if the database can tell:
  // a credit found made is no longer owed (unpaid_). Call it before RoundDues.
  void FindOutUnpaid();
  // Every earlier change of `mid`'s money that his record names is found out now, if the
  // database can tell: what it settles may change what the table owes him (unpaid_), so a
  // claim of his is read from unpaid_ only after this. False while one is not found out.
  bool FoundOut(int mid);
  // What the round owes each member who staked or banked, or is owed from earlier rounds, with
  // the members' jackpot `prizes` and a player banker's result `banker` (after his fee).
  std::map<int, MemberDue> RoundDues(const std::map<int, fund_type>& prizes,
                                     fund_type banker) const;
  // Pays every member what the settled round owes him (HundredRoomPayout.cpp): his record is
  // first set to that amount (unless the pools' payment wrote it), then each part is credited;
  // what a credit fails to pay stays in the record and in unpaid_.
  void PayMembers();
  // Credits `amount` (nothing when not above 0) of the `claim` his record holds to `mid` as
  // gold-log `type` with its action row `action`, the record first lowered by it
  // (FundRecords::PayOut): the amount credited, 0 when the credit failed or the record could
  // not be lowered (logged; the record claims it).
  fund_type CreditMember(int mid, fund_type claim, fund_type amount, int type, int action);
  // Pays `amount` of the `claim` his record holds to `mid`, whose money is `fund`, as gold-log
  // `type` (FundRecords::PayOut); a member is told his new money. `settled`: as PayOut.
  FundRecords::Payout PayFromRecord(int mid, fund_type fund, fund_type claim, fund_type amount,
                                    int type, FundRecords::Settled settled = nullptr);
  // The fund record of each member holds his amount (deleted at 0), all written in one round
  // trip; false (logged for each) when Redis refused (the records are then set as soon as
  // Redis answers, FundRecords).
  bool SetClaims(const std::map<int, fund_type>& claims);
  // What the pools take of a system banker's result (`jackpot`, `reservoir`; the reservoir's
  // payment of his loss negative); nothing for any other banker or a round nobody staked in.
  // Before SettleSystemBanker books it.
  HundredProfitSplit SystemBankerPools() const;
  void SettleSystemBanker();
  void SettlePlayerBanker();
  // Moves the reservoir by `change`, stored unless `stored` says it was already, and booked as
  // made.
  void AddToReservoir(decimal_double change, bool stored = false);
  // The records of a pool's change by `change` from `before` (HundredRoomRecords.cpp): its gold
  // or card row (`type`, of the system) and its row of the per-step log (`action`).
  HundredRoundRecords::Record PoolRecords(decimal_double change, decimal_double before, int type,
                                          int action);
  // The positions whose hands win a share of the jackpot (position -> ranking): the banker's,
  // and staked areas', of four of a kind or better.
  std::map<int, int> JackpotHands();
  // The stored jackpot of the room's money type; false (logged) when it cannot be read.
  bool ReadJackpot(decimal_double* pool);
  // Each member's rounds in a row on each area: one more where he staked, gone elsewhere.
  void CountBetStreaks();
  // The round's money adds up: members, player banker, fees, pools, agents and system.
  void CheckRoundConserved(const PoolLevels& before);

  static std::map<int, PlayDiffCfg> s_play_cfgs_;

  BettingRound betting_round_ = kNoBettingRound;
  bool has_cost = false;
  bool change_dealer_flag = false;
  bool dealer_down_flag = false;
  bool ChangeConfig = false;
  int32_t dealer_ = 0;
  decimal_double max_bet_ = 0;
  fund_type banker_cover_ = 0;  // what a player banker set aside for the running round
  int32_t start_op_time = 0;
  int32_t cur_op_time = 0;  // seconds of betting of the running round; 0 between rounds
  int32_t sys_dealer_win_count = 0;
  int32_t sys_dealer_lose_count = 0;
  decimal_double bet_total_fund = 0;
  decimal_double win_total_money = 0;
  decimal_double lose_total_money = 0;
  decimal_double dealer_win_lose_money = 0;
  decimal_double dealer_prize_reward = 0;
  decimal_double prize_reward = 0;
  decimal_double stoPool_money = 0;
  decimal_double priPool_money = 0;
  decimal_double sys_gain = 0;
  decimal_double return_agent_money_ = 0;
  ShowPlayInfo DealerInfo;
  emGameStep game_stpe_ = emGs_Wait;
  GameConfig game_config;
  std::map<int, SysDealerInfo> m_sys_dealer_infos;
  std::vector<int32_t> sys_dealer_mids;
  GamelogicHR logic_hundred;
  std::vector<HandStrengthHR> hold_cards_hundred;
  std::list<int32_t> UpDealerList;
  std::vector<int32_t> base_bets;
  std::map<int, ShowPlayInfo> showUserInfo;
  std::map<int, decimal_double> player_bet;
  std::map<int, decimal_double> player_win;
  std::map<int, decimal_double> player_prize_reward;
  std::map<int, decimal_double> player_max_cost;
  std::map<int, std::map<int, decimal_double>> player_win_pos;
  std::map<int, std::map<int, decimal_double>> player_prize_pos;
  std::map<int, std::map<int, decimal_double>> player_bet_pos;
  std::map<int, std::map<int, int32_t>> player_bet_count;
  std::map<int, decimal_double> player_fund;
  std::map<int, decimal_double> player_win_money;
  std::map<int, decimal_double> player_enter_gold;
  std::list<std::map<int, int32_t>> win_lose_history;
  std::map<int, std::map<int, decimal_double>> last_post_bet;
  std::map<int, decimal_double> last_bet;
  PlayDiffCfg* play_cfg_ = nullptr;
  std::map<int, decimal_double> sys_round_nets_;  // a system banker's round: mid -> his net
  // The running round's pools' payment was made (PayFromPools): the records claim the round's
  // dues already, and a system banker's result is in the pools.
  bool pools_paid_ = false;
  // Its outcome is not known yet: the records name it, and each member is owed (unpaid_) what
  // the table claimed of him before it until it is found out.
  bool pools_pending_ = false;
  // The records of the round settled last (BookRecord), settled as made once its money is
  // known; shared with the look-up of a pools' payment not found out yet.
  std::shared_ptr<HundredRoundRecords> round_records_ = MadeRecords();
  // What settled rounds owe members whose credit failed, kept in their fund records (a stake
  // booked later is added to it there) and paid by the money retry, the next settlement or the
  // next start, whichever comes first. Set through Owe; a session that ends hands it over to
  // the retry whole.
  std::map<int, fund_type> unpaid_;
};
