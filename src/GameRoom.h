#pragma once
// The common base of the poker-style rooms (hold'em and Omaha, Big Pineapple, the
// hundred-player game). Above GameRoomBase it keeps what they share: the club, league and cost
// data of a session, the dismissal bookkeeping, the records of players who left, the
// official-club flags and the recorded hand of a robot game; and it answers the client
// commands every room answers alike (dismissal, chat, locations, settings, buy-in
// applications, sitting down, chat prices, remarks, hiding one's records, gifts). A concrete room offers each command to GameRoom::OnMessage
// first and handles it itself only when that answers -1.
//
// ClearRoom is the one exit of every session: it writes the end statistics, refunds a league
// room's fee, cuts off a running hand (every stake goes back to its seat), releases every
// player, cancels every timer, gives the room back to the pool and raises GAME_OVER.
//
// Event-loop thread only. Players are plain pointers owned by the server core.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "poker/CardData.h"
#include "src/money/FundRecords.h"
#include "src/GameRoomBase.h"
#include "src/PlayerInterface.h"
#include "src/RobotGameRecord.h"
#include "src/RoomLimits.h"

struct HandLogRow;
struct PlayerRoomRow;
struct RoomLogRow;

namespace proto_dezhou {
class CProtoReqKickPlayer;
class CProtoRspRoomPlayers;
}  // namespace proto_dezhou

class GameRoom : public GameRoomBase {
 public:
  // Dismiss types: the value of m_type in the dismissal notice and of dismiss_result_.
  enum {
    emDismiss_Wait = 0,
    emDismiss_CreaterDismiss = 1,  // the creator dismissed the room
    emDismiss_TimeOut = 2,         // the room timed out
    emDismiss_GMDissmiss = 3,      // an administrator
    emDismiss_ServerUpdate = 4,    // the server stops
    emDismiss_DismissClub = 5,     // the club was dismissed
    emDismiss_KickClub = 6,        // the club was removed
  };
  enum emInsuranceRound {
    emInsuranceRound_None = 0,
    emInsuranceRound_Wait = 1,
    emInsuranceRound_Buying = 2,
  };
  // What the room plays for.
  enum emGoldType { emGt_Fund = 0, emGt_Gold = 1 };

  using Offi_Robot_Game_Cfg = OffiRobotGameCfg;

  // Check types of the IP and GPS check.
  enum { kCheckIp = 1, kCheckGps = 2, kCheckBoth = 3 };
  // How a player who asks to sit comes to the table (CheckPopScoreBoard).
  enum { kPopApply = 0, kPopSeatNow = 1, kPopWait = 2, kPopMoneyUnread = 3 };
  // An application lives this long, in seconds.
  static constexpr int kApplyLifetime = 180;
  // One paid hiding of a player's records lasts this long, in seconds.
  static constexpr int kHideSeconds = 86400;

  // A departed player's record, kept in cache_seat until he comes back or the session ends.
  struct SeatDZ {
    int32_t no_ = 0;
    score_value_type final_score_ = 0;
    score_value_type win_score = 0;
    score_value_type fold_win_score = 0;
    int32_t seat_mark = 0;
    int32_t gender = 0;
    int32_t uid = 0;
    int32_t bet_rate_ = 0;
    std::string nickname;
    std::string img_url;
    fund_type bubi = 0;
    fund_type carry_bet = 0;
    score_value_type baoxian_score = 0;
    score_value_type insure_buy = 0;
    score_value_type insure_pay = 0;
    score_value_type insure_win = 0;
    int32_t delay_count = 0;
    score_value_type fuwu_cost = 0;
    score_value_type base_score_heji_ = 0;
    score_value_type small_blind_heji_ = 0;
    score_value_type big_blind_heji_ = 0;
    card_data_t m_data;
    bool is_normal_game = false;
    std::map<int, PlayerInterface::PlayerStatInfo> apply_dz;   // his buy-in applications
    std::map<int, PlayerInterface::PlayerCarryInfo> carry_dz;  // his carry records
    PlayerInterface::player_record_one player_one;
  };

  // `room_timer` (not owned) must outlive the room.
  GameRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
           RoomTimer* room_timer);
  ~GameRoom() override;

  // ---- start-up and dispatch ----

  // Keeps the server's kick callback. The concrete room's Init(call, task_system) binds its
  // timer handler, creates the seat records and then calls this.
  virtual void Init(KickCallBackFun& call);
  // Answers the commands every room shares and returns 0; -1 for any other command, touching
  // nothing. `msg` is parsed into the type registered for `cmd` and stays the caller's; a
  // null message is refused as not parsed (-1, logged).
  int OnMessage(PlayerInterface* user, int cmd, google::protobuf::Message* msg) override;

  // ---- the concrete room's part ----

  // The end of a hand; nothing in the common layer.
  virtual void OnGameOver(bool /*bEnd*/) {}
  // Per-hand clean-up; ClearRoom calls it before RoomClean. Nothing in the common layer.
  virtual void GameClean() {}
  // The room's summary record and the hand record; nothing in the common layer.
  virtual void LogRoomBrief() {}
  virtual void LogGame(int /*iDealer*/) {}
  // The gift's giftgiving_log row; nothing in the common layer.
  virtual void LogGift(int /*sender*/, int /*receiver*/, int /*item*/) {}
  // The end-of-session report to the players; nothing in the common layer.
  virtual void FinalReport(bool /*rightway*/) {}
  // Starts a hand when its conditions hold.
  virtual void CheckCanStartGame() {}
  // Whether the seats allow the next hand (enough of them can play); false in the common
  // layer.
  virtual bool CanStartHand() { return false; }
  // Starts the next hand; nothing in the common layer.
  virtual void StartNewGame() {}
  // The ready request (36) of a seated player between hands (hand state Waiting or Freezing):
  // his ready mark set or cleared, the whole room told (RspReady) and a hand started when it
  // can. Refused, touching nothing, at any other time, from a player not in his seat
  // (LogReadyWithoutSeat) and when his mark already is as asked (LogReadyUnchanged); each
  // refusal is a line of RefusalLine.
  void OnReady(PlayerInterface* player, proto::CProtoReqReady* req);
  // The room's own lines of a refused ready request; nothing in the common layer.
  virtual void LogReadyWithoutSeat(PlayerInterface* /*player*/) {}
  virtual void LogReadyUnchanged(PlayerInterface* /*player*/, int /*requested*/) {}
  // The creator opens play (command 356): the room turns Playing, the idle dismissal is
  // cancelled, everyone is told and a hand starts when it can. Refused (a line of RefusalLine)
  // while the room plays and for anyone but the creator.
  void OnReqStartGame(PlayerInterface* player);
  // What `seat` has put into the running hand and not yet won or lost: when ClearRoom cuts a
  // hand off, this goes back onto the seat's chips before the players are released, so that
  // standing up pays it back with the rest.
  virtual score_value_type GetSeatHandStake(Seat* seat) = 0;
  // Whether the empty `seat` still carries a departed player's part in the running hand, which
  // keeps it from anyone else until the hand is settled. No room but hold'em keeps one.
  virtual bool SeatHoldsHandStake(Seat* /*seat*/) { return false; }
  // The stand-up request (command 350).
  virtual int OnReqPlayerSitUp(PlayerInterface* user, proto::CProtoReqPlayerSitUp* req) = 0;
  // A tile game's operations, which no room of this server plays: fixed answers. Test decks of a
  // creation request are never dealt: cards come only from the room's deck.
  const Cards_type& GetTableCards() override { return no_tiles_; }
  bool RequestCard(const Card&) override { return false; }
  bool Check(const std::string&) override { return true; }
  size_t GetHandHogSize() override { return 0; }
  PlayerInterface* GetDealer() override { return nullptr; }
  chips_type GetGold(PlayerInterface*) override { return 0; }
  void SetDebugCards(std::vector<int>&, std::vector<int>&, std::vector<int>&, std::vector<int>&,
                     std::vector<int>&, std::vector<int>) override {}
  // Applies a personal setting at once; nothing in the common layer.
  virtual void CheckEffectiveNow(int /*index*/, PlayerInterface* /*user*/, int /*op*/) {}
  // How `player` comes to the table: kPopApply (he must apply for a buy-in), kPopSeatNow
  // (seat him with *gold, which the room may set), kPopWait (not now; he may have applied) or
  // kPopMoneyUnread (his money, which decides it, could not be read: he is to try again).
  virtual int CheckPopScoreBoard(PlayerInterface* player, fund_type* gold) = 0;
  // Seats `player` in seat `seat` as an applicant (0 on success); no money moves and no
  // listener hears of it: the seat is announced once its buy-in is booked (SeatAndBook).
  virtual int32_t SitDown(PlayerInterface* player, int seat) = 0;
  // Stands `player` up, paying his chips back; 0 here, the rooms do it.
  virtual int32_t SitUp(PlayerInterface* /*player*/, int /*type*/) { return 0; }
  // Decimals of amount texts: 1 (the hundred-player room overrides).
  virtual int GetRetainDecimalBit() { return 1; }
  // The default seat count: m_playerCount, or 4 when that is not 1 to 4.
  virtual void ResetPlayerMax();

  // ---- costs and limits (from the options, afresh at every call) ----

  // Room cards the session costs: 0 in a limit-free room, else the card-cost table's price
  // plus cost_ext.
  int GetNeedCard() override;
  score_value_type GetMinGold() override;
  virtual score_value_type GetMaxGold();
  virtual score_value_type GetMinBubi();
  virtual score_value_type GetWinTop();
  // The limits of the room's current options.
  RoomLimits Limits();

  // ---- dismissal and clearing ----

  void BroadDismissStatus(int type, int exp_seat) override;
  void DismissSucc_Outer(int dismisser, int type) override;
  // Ends the session (the steps are in GameRoomDismiss.cpp). A room already cleared returns at
  // once. `notify` is handed to the kick callback; `stop_server` leaves GAME_OVER out.
  void ClearRoom(bool notify, bool stop_server) override;
  // Carries a dismissal out: ends a running hand, writes the summary, sends the final report
  // and clears the room.
  void DismissSucc();
  // Called between hands or rounds: when a dismissal waits (the creator's, an administrator's,
  // the club's) or the server is stopping (then counted as a server update), everyone is told
  // and the dismissal is carried out; true when the room was dismissed, false (nothing done)
  // when it plays on.
  bool DismissIfPending();
  // Between hands, after the room's own preparations: a pending dismissal (or a stopping
  // server) ends the room as DismissIfPending does; otherwise a hand starts when the room plays
  // and CanStartHand holds, the automatic ready cancelled; else the hand state is Waiting.
  void DismissOrStartHand();
  // What every room forgets when its session ends, called by each concrete room's RoomClean:
  // the dismissal votes and timer, the options, creator, hand limit and count, the departed
  // players' records, the session's players, its kicks, the leavers' amounts and the stored
  // hands it served. The room state is left alone: End while the room is idle, set afresh by
  // the next CreateRoom.
  void ClearSessionData();
  void SendDismissStatus(PlayerInterface* player, int type);

  // ---- connections ----

  // The player's connection closed: a seated player is shown offline to the others, and after
  // the final report he is released through the kick callback.
  void OnConnectClose(PlayerInterface* player) override;
  // 40 about the player's seat (the online flag, his address masked) to everybody else;
  // nothing when his seat has no record.
  void BroadNetStat(PlayerInterface* player);

  // ---- sitting down and buy-ins ----

  // Seats `user` in the first free shown seat with `carry` chips, booking them against his
  // club fund (gold in a gold room) first: no seat without the money. A seat that still holds
  // a departed player's stake is not free. A carry not above 0, no free seat, an IP conflict,
  // too little money or a failed booking refuse the seat (a seat taken for a booking that
  // failed is given back paying nothing); the refusal goes to him alone. PLAYER_SITDOWN is
  // raised for a seat taken, never for one refused.
  // `cost` is kept with the player. 0 or the error.
  int NotifyPlayerSitDown(PlayerInterface* user, fund_type carry, bool cost);
  // 0, or ERROR_IP_CONFLICT / ERROR_GPS_CONFLICT for the first seated player other than `uid`
  // who shares `ip` (types 1 and 3) or sits 99 m or closer (types 2 and 3; a pair without
  // numeric positions is not measured).
  int CheckGpsAndIp(int type, int uid, std::string ip, std::string flong, std::string flati);
  // The check type of the room's options: 3 both, 1 IP, 2 GPS, 0 none.
  int CheckType();
  // Fills `info` with the seated player's seat, chips and profile as the other players may see
  // them (his login address masked); nothing without a seat.
  void PackSitDownPlayerInfo(PlayerInterface* user, proto::CProtoNotifyAddPlayer* info);
  // A login address as the other players see it: cut to its first two parts ("a.b.*.*"), all
  // stars when it has no two parts, so that nobody can aim at another player's connection. A
  // player is always shown his own address in full.
  static std::string MaskedIp(const std::string& ip);
  // Big Pineapple: seats or applies for a player with the minimum buy-in, when he has it.
  void PlayerImmediateSitDown(PlayerInterface* user) override;
  // Whether the room plays for club fund (else gold); the room options decide.
  bool IsFundRoom() { return GetPlayType().m_dezhou().m_gold_type() == emGt_Fund; }
  // The money a player can bring, read afresh: his club fund in the room's club, or his gold;
  // none when the database gave no answer. Whatever the stores answer a moment later, a
  // decision on money that was not read is "try again" (proto::ERROR_SERVER_ERROR), never a
  // lack of it.
  std::optional<fund_type> UsableMoney(PlayerInterface* player);
  // The answer to `player`'s buy-in refused as `lack`: `lack`, or "try again" when the stores
  // could not tell (MoneyAnswers::Refused of the money he brings).
  int BuyInRefusal(PlayerInterface* player, int lack);
  // The answer to `player`'s buy-in of `amount` that was not taken: "try again" while his money,
  // read again now, still covers it (a store failed, not his fund) or cannot be read, else
  // BuyInRefusal's.
  int BuyInNotTaken(PlayerInterface* player, fund_type amount);
  // Charges `player` `price` room cards for a paid extra of occasion `reason` at this room,
  // before it is granted: 0 when charged; `lack` when he has too few, or "try again" instead
  // when his count could not be read or the stores could not tell (MoneyAnswers::Refused of his
  // gold).
  int ChargeCards(PlayerInterface* player, int price, int reason, int lack);
  // What a buy-in of `amount` takes and brings to the table: gold moves in whole units, so a
  // gold room keeps the whole part; a club-fund room the amount as it is.
  fund_type BookableAmount(fund_type amount);
  // An application of `gold` without a reply; stops at the first failed check.
  void OnApplyScoreBoard(PlayerInterface* player, fund_type gold);
  // The answer to `req->mid()`'s pending application (the creator's, or the expiry's with
  // `time_out`).
  void AckScoreBoard(proto::CProtoReqAckScoreBoard* req, bool time_out) override;

  // ---- official club robot rooms ----

  std::string GetRoomCfgKey() override;
  // Starts a robot game in an official club room (REQ_ROBOT_OFFICIAL); -1 elsewhere.
  int OffiRoomAddRobot() override;
  // A robot buys in as a player applies. 0.
  int RobotSitDown(PlayerInterface* player, int robot_carry_gold) override;
  int RobotDelaySitDown();
  // Outside the robot schedule's periods, the robots leave. 0.
  int CheckQuitRobot();
  int OffiRoomQuitRobot();
  // Loads the recorded hand of the next deal into offi_robot_game_cfg_: 0, or -1 (deal
  // normally) when this is no robot game, a real player sits, or no recorded hand fits.
  int GetRandomRobotGameCfg();
  int GetJoinGamePlayers() override;
  int GetSeatRobotCount();
  // A seat's player record or card record, by number or seat; null for no seat. Owned by the
  // seat.
  MaJiangSeatData* GetSeatData(int seat) override { return GetSeatData(GetSeat(seat)); }
  MaJiangSeatData* GetSeatData(Seat* seat) override {
    return seat != nullptr ? seat->data_.get() : nullptr;
  }
  PokerData* GetPokerData(int seat) { return GetPokerData(GetSeat(seat)); }
  PokerData* GetPokerData(Seat* seat) {
    return seat != nullptr ? seat->poker_data_.get() : nullptr;
  }
  // The seat has its records and a player (and, for NewIsValidSeat, takes part in the hand).
  static bool IsValidSeat(const Seat* seat);
  static bool NewIsValidSeat(const Seat* seat);

  // ---- creator and records ----

  void SetCreaterPayer(int creater, int payer) override;
  void SetCreaterName(const std::string& name, const std::string& img) override;
  int GetCreaterUID() override { return static_cast<int>(creater_mid_); }
  // One service-fee row (gold_log type 17) of a player in the room. -1 for a null player.
  int LogPlayerServiceFee(PlayerInterface* player, fund_type service_fee, fund_type game_fund,
                          int hundred_dealer_type);
  // The same for a player known only by id (he left the room). 0.
  int LogServiceFeeByMid(int leaver_mid, fund_type service_fee, fund_type game_fund,
                         int hundred_dealer_type);
  // The row of player `mid`: from what his session in the room knows (LogPlayerServiceFee)
  // while he is in it, else read by id (LogServiceFeeByMid). 0.
  int LogServiceFeeOf(int mid, fund_type service_fee, fund_type game_fund,
                      int hundred_dealer_type);
  // Splits the hand's losers' half of the fees among the losers and writes their rows (fund
  // rooms only). 0.
  int LogLoserServiceFee(int hundred_dealer_type);
  // Sends `record`, a record of the settling hand's money (a fee row), which owns what it uses:
  // at once here; a room whose hand's money may yet turn out void keeps it until that is known.
  virtual void BookRecord(std::function<void()> record) { record(); }
  // The new club room's notice to the hall's club chat (command 1199); nothing without a club.
  void SendAddChatMessage() override;

  // ---- accessors ----

  bool IsCreateForOther() override { return create_for_other_; }
  int GetCardCostSum() override { return card_cost_sum_; }
  void SetCostRate(int rate) override { cost_rate_ = rate; }
  int GetCostRate() override { return cost_rate_; }
  void SetClubID(int club_id) override { club_id_ = club_id; }
  int GetClubID() override { return club_id_; }
  void SetLeagueID(int league_id) override { league_id_ = league_id; }
  int GetLeagueID() override { return league_id_; }
  void SetLeagueExist(bool exist) override { league_exist_ = exist; }
  bool GetLeagueExist() override { return league_exist_; }
  void SetLeagueName(std::string& name) override { league_name_ = name; }
  std::string GetLeagueName() override { return league_name_; }
  void SetClubName(std::string& name) override { club_name_ = name; }
  std::string GetClubName() override { return club_name_; }
  std::set<int> GetMids() override { return mids_; }
  void SetClubAuto(std::string& sign) override { club_auto_sign_ = sign; }
  std::string GetClubAuto() override { return club_auto_sign_; }
  void SetClubImg(std::string img) override { club_img_ = std::move(img); }
  std::string GetClubImg() override { return club_img_; }
  void SetOfficialClubRoom(bool official) override { official_club_room_ = official; }
  bool GetOfficialClubRoom() override { return official_club_room_; }
  void SetOffiClubRobotGame(bool robots) { offi_club_robot_game_ = robots; }
  bool IsOffiRobotGame() override { return official_club_room_ && offi_club_robot_game_; }
  int GetBettingRound() override { return 0; }
  int GetDismissResult() const { return dismiss_result_; }
  int GetDismissStarter() const { return dismiss_starter_; }
  // The league fee the creator paid when the session opened, which his record of room cards
  // owed claims from then on: the only amount the room ever refunds (ClearRoom, when the room
  // barely played), paid out of that claim; once the room keeps the fee (its second game
  // starts, or a dismissal cuts its first hand off) the record claims it no more. So a stop or
  // a crash in between gives it back at the next start, as clearing the room then would.
  void SetLeagueFee(int fee) { league_fee_taken_ = fee; }
  // Raises REQ_ROBOT for `iRobotNum` robots.
  void RobotTest(int iRobotNum) override;

 protected:
  // ---- shared command handlers ----
  void OnReqDismiss(PlayerInterface* user, google::protobuf::Message* msg);
  // Empties an occupied seat: chips, ready bit, states and the poker hand data cleared, the
  // player unseated and off the room's seated list (no money moves).
  void ReleaseSeat(Seat* seat);
  // Puts `player` in the free `seat` as an applicant: online, seated now, on the room's seated
  // list, the seat's buy-in his (no money moves, no event is raised).
  void OccupySeat(Seat* seat, PlayerInterface* player);
  void OnChat(PlayerInterface* user, google::protobuf::Message* msg);
  void OnLocation(PlayerInterface* user, google::protobuf::Message* msg);
  void OnReqPlayerSitDown(PlayerInterface* user, google::protobuf::Message* msg);
  void OnApplyScoreBoard(PlayerInterface* player, google::protobuf::Message* msg, bool);
  void OnAckScoreBoard(PlayerInterface* player, google::protobuf::Message* msg, bool time_out);
  void OnReqApplyScoreBoardList(PlayerInterface* player, google::protobuf::Message* msg);
  void OnReqPersonalSetting(PlayerInterface* user, google::protobuf::Message* msg);
  void OnReqGetPersonalSetting(PlayerInterface* user, google::protobuf::Message* msg);
  void OnReqCreaterSetting(PlayerInterface* user, google::protobuf::Message* msg);
  void OnReqGetCreaterSetting(PlayerInterface* user, google::protobuf::Message* msg);
  void OnReqGetBuBiSetting(PlayerInterface* user, google::protobuf::Message* msg);
  void OnReqBuBiSetting(PlayerInterface* user, google::protobuf::Message* msg);
  // The account services (GameRoomServices.cpp); every answer goes to `player` unless said.
  // The chat price list (5245).
  void OnChatCostCfg(PlayerInterface* player);
  // A remark on a player in the room (5236): -81 when he is not here, -56 at the requester's
  // remark limit, else the account's result (-101 for a text longer than a stored mark); his
  // own nickname without a play mark stores nothing and answers 0.
  void OnReqSetRemark(PlayerInterface* player, google::protobuf::Message* msg);
  // Hides (type not 0) or shows (type 0) the player's records (5256). Hiding is paid for a
  // day with the configured price, charged first (-85 and nothing granted when short or
  // refused); inside the paid day it is free and answers the seconds left. Hiding a hidden
  // or showing a shown player's records answers nothing.
  void OnReqHideRecord(PlayerInterface* player, google::protobuf::Message* msg);
  // A gift from a seated player to a seated player for 50 room cards, charged first: 5273 to
  // every seated player and the LogGift row; err 2 (receiver not seated) or err 1 (too few
  // cards or the charge refused) to the sender alone; nothing for a sender without a seat.
  void OnReqGiftGiving(PlayerInterface* player, google::protobuf::Message* msg);
  // Adds (type 1) or removes (type 2) a stored hand to the player's collection (5243), only a
  // hand whose text replay this room served (served_videos_); a hand of another room, an add
  // of a collected hand or a removal of an absent one answers nothing.
  void OnReqCollection(PlayerInterface* player, google::protobuf::Message* msg);

  // The room's players as the room shows and governs them (GameRoomPlayers.cpp). The hold'em
  // and Big Pineapple rooms route 5228 and 5237 here; the hundred-player room lists its
  // players its own way and takes no kicks.
  // The player list (5229) to `player`: everybody in the room in ascending id with his buy-in,
  // result and seated mark, then every departed player of cache_seat in ascending id as he
  // left, then what AddInsuranceTotals adds. Nothing for a null player.
  void OnRoomPlayers(PlayerInterface* player);
  // What the player list shows of the room's insurance; nothing in a room without it.
  virtual void AddInsuranceTotals(proto_dezhou::CProtoRspRoomPlayers* /*list*/) {}
  // The record of `player`, who is leaving, with what every room keeps alike: his chips, result,
  // buy-in, insurance result, extensions, fees, ante and blind totals, profile, normal-game
  // mark, buy-in applications and carry records of every room. The rest is the room's to add.
  SeatDZ DepartedRecordOf(PlayerInterface* player);
  // `player` comes into the room with no record of an earlier stay here: his fee, insurance,
  // ante and blind sums and his normal-game mark start from nothing, since what he paid and
  // was dealt at another table is that table's, not this room's records' and final report's.
  void StartRoomSums(PlayerInterface* player);
  // `player` leaves the room and `record` stays in cache_seat until he comes back: his carry
  // record of this room is dropped, the others are told (NotifyRemovePlayer, type 1 when the
  // room's lifetime ran out, else 2) and he is out of the room (RoomBase::Leave). 0.
  int32_t LeaveWithRecord(PlayerInterface* player, const SeatDZ& record, bool lifetime_over);
  // The creator's kick of `kick_mid`: -87 not the creator, -77 himself, -81 not in the room,
  // -79 dealt into the running hand (folded or not). Otherwise he is barred from the session
  // (kick_mids_), told (5239) and made to leave through the kick callback; 0.
  int ReqKickPlayer(PlayerInterface* player, int kick_mid);
  // ReqKickPlayer answered to the requester with its code (5238). Nothing for a null player.
  void OnReqKickPlayer(PlayerInterface* player, proto_dezhou::CProtoReqKickPlayer* req);

  // ---- pause (GameRoomPause.cpp) ----

  // How long a pause holds the room unless the creator continues earlier.
  static constexpr int kPauseSeconds = 600;
  // Pauses the room now: state Pause, pause_time now, and the timer that resumes a forgotten
  // pause after kPauseSeconds (PAUSE_GAME). What the game holds besides is the room's own.
  void HoldPause();
  // The answer to a pause (5225) with `err`, the pause's length and the creator: a refusal to
  // `requester` alone, a pause (or a refusal without a requester) to the whole room.
  void AnswerPause(PlayerInterface* requester, int err);

  // ---- play-log rows (GameRoomPlayLog.cpp) ----

  // The room's row with what every room writes alike: the desk, the session's players, `name`,
  // the number, creator and club, `seats` as its size, the game and whether a hand started.
  // The summary, applications and gold are the room's to add.
  RoomLogRow RoomLogRowOf(const std::string& name, int seats);
  // The row of the hand just played, dealt to `dealt_in`, with what every room writes alike:
  // the desk, the hand's number, the game, the room number, the hand's length and the creator.
  // The text, replay, brief and robot mark are the room's to add.
  HandLogRow HandLogRowOf(const std::set<int>& dealt_in);
  // Sends a player's row of the session for row.club_id with the club's name as it stands
  // when the row is written (read aside: no table waits for it; "" for no club, or when there
  // is not exactly one such club), into the play-log database `play_log_db`.
  void WritePlayerRoomRow(const std::string& play_log_db, PlayerRoomRow row);

  // Every room's opening, told: the club's name looked up when the room has none, then
  // CREATE_ROOM raised.
  void AnnounceOpening();
  // The end of a hold'em or Big Pineapple room's opening, after its own settings: the opening
  // announced (AnnounceOpening) and the summary row written (LogRoomBrief); an official room
  // plays at once, another is dismissed unless started within kStartWindowMs; the options'
  // game time and the one-second tick armed.
  void FinishOpening();
  // A room not official is dismissed when its creator has not started it within this time.
  static constexpr long kStartWindowMs = 1800 * 1000L;

  // The hand count (NotifyRoundState: the hands played in the session and their limit) to
  // `player`, or to the whole room for null.
  void SendRoundCount(PlayerInterface* player);

  // What every room writes alike into the replay of a hand at its deal: each player dealt in
  // (id, gender, chips, nickname, no picture, seat and the cards `dealt` names for his seat)
  // and the hand's header (no error, `dealer`'s seat, the game, the time, the hand's number and
  // limit, the room number, its creator and options). `Replay` is the room's replay message.
  template <typename Replay>
  void OpenReplay(Replay* replay, int dealer, const std::function<const Cards&(Seat*)>& dealt);

  // The league fee refund of a room that barely played (ClearRoom); a room that played keeps
  // the fee (KeepLeagueFee).
  void CheckReturnDiamond();
  // A game of the session starts: counted. From the second game on the room keeps its league
  // fee. Every room calls this as its hand or round begins.
  void CountGame();
  // The end statistics (ClearRoom, when a game was played).
  void RoomStat();
  void StatClubData();
  // The room's play type (type id of its configuration).
  int PlayType() const { return roombasecfg_.type_id_; }

  std::map<uint32_t, time_t> blacklisk_;  // player -> refused until (Kick with the blacklist)
  int32_t dismiss_starter_ = 0;           // the accepted dismissal request's player; 0 = none
  int game_count_ = 0;                    // games played in the session
  bool is_insure = false;
  int dismiss_result_ = -1;  // dismissal to carry out or last broadcast; -1 = none
  time_t dismiss_wait_time_ = 0;
  bool create_for_other_ = false;
  bool room_dismissed_ = false;
  bool cost_aa_ = false;
  std::set<int> mids_;  // players of the session
  proto::CProtoRspHistoryRecord::CProtoCellData log_room_brief_;
  proto::CProtoRspReplay log_game_detail_;
  proto::CProtoGameBreif log_game_brief_;
  int cost_ext = 0;  // extra room cards of the room's cost
  int club_id_ = 0;  // 0 = not a club room
  std::string club_name_;
  int league_id_ = 0;
  std::string league_name_;
  bool league_exist_ = false;
  int card_cost_sum_ = 0;
  std::map<int, SeatDZ> cache_seat;  // players who left during the session
  int roomid_t = 0;                  // the room number, kept for the end statistics
  int game_count_t = 0;
  int cost_rate_ = 0;  // service-fee percent
  std::string club_auto_sign_;
  bool official_club_room_ = false;
  std::string club_img_;
  emInsuranceRound insurance_round_ = emInsuranceRound_None;
  int gold_type_ = emGt_Fund;
  // The hand's losers: id -> (his loss, negative; his chips after the hand).
  std::map<int, std::pair<decimal_double, decimal_double>> one_game_loser_lost_;
  fund_type one_game_loser_total_fee_ = 0;  // the losers' half of the hand's fees
  int last_dealer_id_ = 0;
  Offi_Robot_Game_Cfg offi_robot_game_cfg_;
  bool offi_club_robot_game_ = false;
  int league_fee_taken_ = 0;  // the league fee paid at opening, still claimed; 0 = none
  int32_t pause_time = 0;     // when the room was last paused (HoldPause)
  // The stored hands of this session whose text replay the room served: the only ones it lets
  // be collected. The rooms' text replays add to it; their clean-up empties it.
  std::set<int> served_videos_;
  std::vector<std::function<void()>> settled_money_;  // PayAfterRecords', until PaySettledMoney
  std::vector<FundChange> owed_creator_;  // OweCreator's credits, until PaySettledMoney
  size_t owed_creator_claimed_ = 0;       // how many of them CreatorOwedRecord claimed

  // ---- what the table holds of its players ----

  // The fund record of the seated player of `data`: what the table holds of him
  // (MaJiangSeatData::HeldAtTable).
  AccountStore::TableFund HoldingOf(const MaJiangSeatData& data);
  // Pays `amount` the table holds of `player` back to his account (club fund, or gold in a gold
  // room) and lowers his fund record to `kept` (removed at 0), never one without the other
  // (FundRecords::PayOut), and tells him his new fund or gold. kClaimKept, kCreditRefused: the
  // record claims `amount` + `kept`, so the caller keeps the money at the table, or lets the
  // player go and the money retry pays the claim once the room is cleared (LeaveClaimToRetry,
  // done here). kPending: the credit's answer was lost; the payment finishes by itself (the
  // record names it), and `settled` is told how (bound through a weak handle). A seat whose
  // stand-up payment is under way is not paid again: kPaid, the seat may go (what it holds
  // beyond that payment, a cut hand's stake, is paid through the record once that payment is
  // found out, and left claimed there until then); one found paid meanwhile answers kPaid.
  FundRecords::Payout PayHoldingBack(PlayerInterface* player, fund_type amount,
                                     fund_type kept = 0, FundRecords::Settled settled = nullptr);
  // How the table pays an amount back to player `mid`: a credit of his club fund (a fund room;
  // none for a robot, who keeps no fund) or of his gold, booked as a refund of this room under
  // `agent` and `rate`; the fund it leaves goes to `*after` when given. Holds values only.
  using RefundCredit = std::function<FundRecords::Credit(fund_type amount)>;
  RefundCredit RefundTo(int mid, bool robot, const std::string& agent, const std::string& rate,
                        std::shared_ptr<fund_type> after = nullptr);
  // What the table claims of `mid` in his record could not be paid now (a store refused it, or
  // its answer is not found out yet): once the room is cleared and the table holds nothing of
  // him, whatever it still claims there is paid by the money retry through `credit`
  // (FundRecords::RetryClaim), not left to the next start.
  void LeaveClaimToRetry(int mid, RefundCredit credit);
  // What the table holds of `mid` besides the seat he holds now, if any: his fund record claims
  // it beside that seat's amount. The hold'em room's stakes of seats he left during the running
  // hand; nothing by default.
  virtual fund_type ClaimedBesideSeat(int /*mid*/) { return 0; }
  // Pays a standing-up player's seat holdings back (PayHoldingBack), his record keeping `kept`.
  // kPending: the seat stays, out of play (PayingOut), until the payment is found out: paid, the
  // stand-up is finished through SitUp; not, the seat plays again. Whoever finds it out (the
  // money retry, another change of his account, his own next request) finishes it at once. A
  // seat whose payment is under way looks it up first: found paid, kPaid (the caller lets the
  // seat go); still not found out, kPending again without paying, unless the room is being
  // cleared (PayHoldingBack).
  FundRecords::Payout PayStandUp(PlayerInterface* player, fund_type kept = 0);
  // A handle that lives as long as the room's session: what a payment found out later does for
  // the room is bound through it, so that it touches no session that ended.
  std::weak_ptr<char> SessionHandle() const { return money_alive_; }
  // Whether the seat's holdings are being or were paid back while its player is still seated:
  // it is dealt into no hand.
  bool PayingOut(const Seat* seat) const;
  // The answer to a stand-up whose payment was not made: nothing was paid (the records could not
  // be set, or an earlier change of the account is not found out: ERROR_SERVER_REDIS_ERROR), the
  // payment waits to be found out (ERROR_SERVER_ERROR), or the credit was refused (`refused`).
  int32_t StandUpRefusal(FundRecords::Payout payout, int32_t refused) const;

  // ---- money a settled hand moves off the table ----

  // Credits `amount` to the creator's club fund (occasion `reason`) at PaySettledMoney, through
  // his record of club fund owed: a credit the account refuses stays owed to him there, for the
  // next start, logged with the room, creator and amount.
  void OweCreator(fund_type amount, int reason);
  // Adds to the hand's records (`funds`, written in one round trip) the creator's record of
  // club fund owed claiming what OweCreator owes him beside what it holds: a stop before that
  // write refunds the stacks of before the hand and owes him nothing, one after it refunds the
  // hand's stacks and pays him what it owes, never one without the other. PaySettledMoney then
  // pays each credit so claimed out of that claim (one owed later waits for the next hand's
  // records). While his record cannot be read (Redis away) the hand's records wait with it,
  // all due, and the credits wait for them.
  void CreatorOwedRecord(std::vector<AccountStore::TableFund>* funds);
  // Keeps `pay` (which must own what it uses) for PaySettledMoney.
  void PayAfterRecords(std::function<void()> pay);
  // Hands what the hand owes outside its seats to FundRecords::PayWhenWritten: call right after
  // writing the records of the settled hand, so that nothing leaves the table while a record
  // still claims it as it stood before the hand.
  void PaySettledMoney();

 private:
  // The occasion code of a buy-in in the money records.
  static constexpr int kBuyInLogType = 3;

  // Seats the player in `seat` and books `carry`, then raises PLAYER_SITDOWN; a seat whose
  // booking fails is released at once (NotifyPlayerSitDown).
  int SeatAndBook(PlayerInterface* user, Seat* seat, fund_type carry);
  // The profile part of a seat notice, with seat number `seat_no`, as the others see it.
  void PackPlayerInfo(PlayerInterface* user, int seat_no, proto::CProtoNotifyAddPlayer* info);
  // The checks of an application, in order; the code of the last failing one (of the first,
  // with `stop_at_first`). `seated_rules`: a seated player's top-up range applies.
  int CheckApplication(PlayerInterface* player, fund_type gold, bool seated_rules,
                       bool stop_at_first);
  // Whether the creator must approve `player`'s buy-ins.
  bool NeedsApproval(PlayerInterface* player);
  // Records the application of `gold` in `state`, now.
  void RecordApplication(PlayerInterface* player, fund_type gold, int state);
  // An application the creator must answer: he hears of it, it waits.
  void KeepPending(PlayerInterface* player, fund_type gold);
  // Tells the creator, when he is in the room, that `player`'s application of `gold` waits for
  // his answer (342).
  void AskCreator(PlayerInterface* player, fund_type gold);
  // An application that passed its checks: pending, or approved and carried out (a seated
  // player's top-up only with `top_up`). 0 or the error of carrying it out.
  int Apply(PlayerInterface* player, fund_type gold, bool top_up);
  // The approval notice of an automatic approval and the Modify_APPLY event.
  void AnnounceApplication(PlayerInterface* player);
  // An approved buy-in: seats an unseated player or tops the seat up, and counts it in the
  // carry record. 0 or the error (nothing counted).
  int CarryOutBuyIn(PlayerInterface* player, fund_type gold);
  // Takes a buy-in of `amount` from the player's club fund (gold in a gold room), recording
  // `table_amount` as his chips at the table; whether it was taken.
  bool TakeBuyIn(PlayerInterface* player, fund_type amount, fund_type table_amount);
  // Takes `gold` from a seated player and only then adds it to the seat's pending top-up;
  // false when the money could not be taken.
  bool TopUpSeat(PlayerInterface* player, fund_type gold);

  // A running hand is cut off: every seat's stake goes back onto its chips and the hand
  // stands still (ClearRoom, before the players are released).
  void ReturnHandStakes();
  // Releases every player of the room through the kick callback.
  void ReleasePlayers(bool notify);
  // Resets the seats and the session fields after the players are gone.
  void ResetSession();
  // The room keeps the league fee it took: the creator's record of room cards owed claims it
  // no more, and the room never refunds it.
  void KeepLeagueFee();

  bool clearing_ = false;  // ClearRoom is running
  // Seats whose stand-up payment's answer was lost (seat -> player id) and seats found paid
  // before their stand-up was finished; the handle ends with the session, so that a payment
  // found out later touches no table that is gone.
  struct PayingSeat {
    uint32_t mid;
    fund_type amount;
    // The table ends: the payment, once found out, finishes nothing at the table, and its
    // outcome is kept here.
    bool ending = false;
    FundRecords::Payout found = FundRecords::Payout::kPending;
    // The player's own stand-up is looking the payment up, and lets the seat go itself when
    // it is found paid.
    bool asked = false;
  };
  // Players whose claim is to be paid by the money retry once the room is cleared.
  std::map<int, RefundCredit> claims_left_;
  void RetryClaimsLeft();
  std::map<int, PayingSeat> paying_seats_;
  std::set<int> paid_seats_;
  std::shared_ptr<char> money_alive_ = std::make_shared<char>();
  void OnStandUpSettled(int seat_no, uint32_t mid, FundRecords::Payout end);
  // Looks up the payment under way of the seat `player` holds, if any, so that a payment the
  // database can tell about is found out now rather than at the money retry's next round: it
  // finishes as OnStandUpSettled says, except that with `standing_up` a seat found paid is left
  // to the caller's stand-up to let go. True while the payment is still under way.
  bool StandUpStillPaying(PlayerInterface* player, bool standing_up);
  void ForgetPayingSeats();
  Cards_type no_tiles_;    // the table's tiles: always none
};

template <typename Replay>
void GameRoom::OpenReplay(Replay* replay, int dealer,
                          const std::function<const Cards&(Seat*)>& dealt) {
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    PlayerInterface* player = it->data_->player_;
    proto::CProtoUserInfo* user = replay->add_m_userinfo();
    user->set_m_userid(static_cast<int>(player->GetUID()));
    user->set_m_sex(player->GetLoginData().gender());
    user->set_m_score(it->data_->final_score_.str(1));
    user->set_m_nikename(player->GetLoginData().nickname());
    user->set_m_imageurl("");
    user->set_seatno(it->no_);
    for (const CardPtr& card : dealt(*it)) user->add_m_pokerlist(card->getName());
  }
  replay->set_err(0);
  replay->set_m_zhuang(dealer);
  replay->set_m_state(PlayType());
  replay->set_m_time(static_cast<int>(Now()));
  replay->set_m_curcircle(game_count_);
  replay->set_m_maxcircle(game_max_);
  replay->set_m_deskid(GetID());
  replay->set_creater_uid(GetCreaterUID());
  replay->set_creater_name(GetCreaterName());
  *replay->mutable_m_playtype() = m_pb_playtype_;
}
