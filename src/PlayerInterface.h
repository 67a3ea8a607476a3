#pragma once
// The one view of a player that the rest of the server holds. The server core keeps its
// players as PlayerInterface pointers keyed by player id; rooms seat them, send to them,
// charge them and read their per-table figures; the robot manager and the plug-ins reach
// them the same way.
//
// The interface declares no data and every operation is pure virtual. Player is a real user
// whose account lives in the MySQL table `user`; Robot is a server-driven player derived
// from Player. Objects are made by PlayerFactory and never change kind.
//
// Lifecycle: created with nothing loaded; Serialize(true) loads the account (0: usable; any
// other result: the owner drops an object it created for this load and calls Destroy(), but
// keeps one that a room still holds); Serialize(true) is called again on a loaded object
// whenever its player creates or joins a room; on leaving, the owner calls Serialize(false)
// and then Destroy(). Rooms hold plain pointers and never own a player.
//
// Everything runs on the event-loop thread; nothing here takes a lock.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "db/DataRecords.h"
#include "src/money/MoneyChanges.h"

class RoomInterface;
class Seat;
class PlayerData;
class MaJiangMemberGame;

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

namespace proto {
class CProtoLoginData;
}  // namespace proto

namespace proto_dezhou {
class CProtoRspPlayerInfo;
}  // namespace proto_dezhou

namespace vantor2 {
class Stream;
class TcpHandler;
}  // namespace vantor2

class PlayerInterface {
 public:
  // Result of GetType().
  enum { ROBOT_TYPE = 0, REAL_PLAYER_TYPE = 1 };

  // A player's seat state in his room; Invalid until a room sets it.
  enum SitDownStatus { Invalid = 0, Applying = 1, Sit_Down = 2, Sit_Up = 3 };

  // States of a buy-in application as the rooms keep them in PlayerStatInfo::state; an
  // application lives 180 s.
  enum ApplyStatus {
    Player_Apply = 0,    // pending
    Create_Agree = 1,    // approved by the creator
    Create_Refuse = 2,   // refused by the creator
    TimeOut_Refuse = 3,  // expired
    Player_Cancel = 4,   // closed after the applicant left
    Auto_Agree = 5,      // approved by the room itself
  };

  // Robot modes of a room.
  static const int32_t DISABLE_ROBOT = -1;
  static const int32_t ROBOT_VS_PLAYER = 0;
  static const int32_t ROBOT_VS_ROBOT = 1;

  // One club the player belongs to, as loaded with the account. The ids, the type and the two
  // flags hold no defined value until a load fills them.
  struct club_info_t {
    int club_id;
    int creater_mid;
    int club_type;  // 1: the official club
    std::string club_name;
    bool allow_oc;  // members other than the creator may create rooms
    bool allow_os;  // others may search the club
    int position = 0;
    int league_id = 0;  // 0 or less: in no league
    std::string league_name;
    int league_room_perm = 0;
    int league_creater_clubid = 0;
  };

  // One buy-in application of the player in a room, stored under apply_time.
  struct PlayerStatInfo {
    int32_t state;  // an ApplyStatus
    fund_type gold = 0;
    int32_t apply_time;  // seconds since the epoch
  };

  // The chips the player carries in one room, stored under roomid.
  struct PlayerCarryInfo {
    int32_t roomid;
    score_value_type carry_bet = 0;      // total brought to the table
    score_value_type replenishment = 0;  // top-ups made while seated
    void clear() {
      roomid = 0;
      carry_bet = 0;
      replenishment = 0;
    }
  };

  // The player's money record of the current hand, filled and cleared by the rooms.
  struct player_record_one {
    score_value_type fuwu_cost = 0;  // service fee
    decimal_double buy_insure[2] = {0, 0};
    decimal_double inusre[2] = {0, 0};  // insurance paid out
    score_value_type start_score = 0;
    score_value_type base_score = 0;  // ante
    fund_type bubi = 0;               // topped up
    score_value_type small_blind = 0;
    score_value_type big_blind = 0;
    void clear() { *this = player_record_one(); }
  };

  virtual ~PlayerInterface() = default;

  // --- Account -------------------------------------------------------------------------
  // true: load the account; false: write it back. 0 on success; a load answers -6 (account,
  // club or league data missing) or -8 (banned account).
  virtual int32_t Serialize(bool load) = 0;

  // --- Seat and room (the rooms set these; the player never clears them itself) ------------
  virtual void SitDown(int32_t seat) = 0;
  virtual void SitUp() = 0;                 // seat 0
  virtual int32_t GetSeat() = 0;            // 0 when not seated
  virtual void SetRoomObject(RoomInterface* room) = 0;  // not owned; null when in none
  virtual uid_type GetUID() = 0;
  virtual RoomInterface* GetRoomObject() = 0;

  // --- Direct connection (unused by the server; kept for the interface) --------------------
  virtual void SetConnector(vantor2::TcpHandler* handler) = 0;  // not owned
  virtual vantor2::TcpHandler* GetConnector() = 0;
  // A real player sends nothing and answers false.
  virtual bool SendTo(const vantor2::Stream& packet) = 0;

  // Sends one message (null: an empty one) under `cmd` to this player's client; `msg` is not
  // kept. False only when the message was refused as too large.
  virtual bool SendProto(int cmd, google::protobuf::Message* msg) = 0;
  // Pays gold to the player through the game record; true when the data layer took it.
  virtual bool GoldPay(chips_type gold) = 0;
  virtual PlayerBaseInfo& getRoleInfo() = 0;  // lives as long as the player

  // --- Buy-in applications and carried chips (pointers valid until the entry is replaced or
  // the player is destroyed) -------------------------------------------------------------
  virtual PlayerStatInfo* getStatInfo(int32_t apply_time) = 0;  // null when none
  virtual std::map<int, PlayerStatInfo>& getAllStatInfo() = 0;
  virtual std::map<int, PlayerCarryInfo>& getAllCarryInfo() = 0;
  virtual void addStatInfo(PlayerStatInfo& data) = 0;    // replaces one of the same time
  virtual void addCarryInfo(PlayerCarryInfo& data) = 0;  // replaces one of the same room
  virtual bool checkWinTopRoom(int roomid) = 0;  // true when the room is not listed
  virtual void addWinTopRoom(int roomid) = 0;    // listed once
  virtual PlayerCarryInfo* getCarrInfo(int32_t roomid) = 0;  // null when none
  virtual int32_t set_apply_time(int32_t value) = 0;  // 0
  virtual int32_t get_apply_time() = 0;

  // --- Per-table figures (setters and adders answer 0) ------------------------------------
  virtual int32_t get_bet_rate() = 0;  // read from the account table; 0 on failure
  virtual score_value_type get_final_score() = 0;
  virtual int32_t set_win_score(score_value_type value) = 0;
  virtual int32_t add_win_score(score_value_type value) = 0;
  virtual score_value_type get_win_score() = 0;
  virtual int32_t set_insure_score(score_value_type value) = 0;
  virtual int32_t add_insure_score(score_value_type value) = 0;
  virtual score_value_type get_insure_score() = 0;
  virtual int32_t set_final_score(score_value_type value) = 0;

  // --- Bet-button settings: pairs (molecule, denominator) of the pot; (0, 1) is all-in ------
  virtual std::vector<std::vector<int>>& get_oper_options() = 0;
  virtual void add_oper_options(std::vector<int>& pair) = 0;
  // Stores the settings text; 0, or -101 when no row changed (unchanged text included).
  virtual int update_oper_options(const std::string& text) = 0;
  virtual void clear_oper_options() = 0;
  virtual void InitOperOptions() = 0;  // appends (1,2), (2,3), (1,1)

  virtual score_value_type get_bubi() = 0;
  virtual int32_t get_vip() = 0;  // read from the account table; 0 on failure
  virtual int32_t set_bubi(score_value_type value) = 0;
  virtual int32_t set_carry_bet(score_value_type value) = 0;
  virtual score_value_type get_carry_bet() = 0;

  // --- Marks and hand records ---------------------------------------------------------------
  // Appends the remark and play mark this player set on `dst_mid`; `out` unchanged when none.
  virtual void get_mark(int dst_mid, std::vector<std::string>& out) = 0;
  // Text of the hand `desk_guid` of game `count` in database `game_db`; sets the record's id
  // and time. Empty, outputs untouched, when there is not exactly one such record.
  virtual std::string get_text_data(int64_t desk_guid, int count, const std::string& game_db,
                                    int* videoid, int* log_time) = 0;
  virtual bool is_collection_text(int videoid, const std::string& game_db) = 0;
  virtual int insert_collection(int videoid, const std::string& game_db) = 0;  // 0 or -101
  virtual int delete_collection(int videoid, const std::string& game_db) = 0;  // 0 or -101
  virtual bool check_mark_islimit() = 0;  // true when no further remark is allowed
  virtual int set_mark(int dst_mid, const std::string& remarks,
                       const std::string& playmark) = 0;  // 0 or -101
  virtual void update_hide_time() = 0;  // now becomes the hide time
  virtual int get_hide_time() = 0;      // seconds since the hide time
  virtual void update_free_delay() = 0;  // the free extension is used

  // --- Profile cards (the card stays as the caller built it when the profile is missing) ----
  virtual void LoadPlayerInfo(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp, int club_id,
                              bool get_old_data, int gold_type) = 0;
  virtual void LoadPlayerInfoBigpinea(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp,
                                      int club_id, int gold_type) = 0;
  virtual void LoadPlayerInfoHundred(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp,
                                     int club_id, int gold_type) = 0;

  virtual bool is_normal_game() = 0;
  virtual bool set_normal_game(bool value) = 0;  // false
  virtual void OnGameOver(const Seat* seat) = 0;
  virtual std::set<uid_type>& GetFriend() = 0;  // loaded on first use
  virtual const MaJiangMemberGame& GetGameInfo() = 0;
  virtual int32_t GetRichesRanking() = 0;
  virtual int32_t GetWinPointRanking() = 0;
  virtual const PropsBase_type& GetTableProp() = 0;
  virtual void SetTableProp(const PropsBase_type& prop) = 0;
  virtual int32_t GetType() = 0;  // ROBOT_TYPE or REAL_PLAYER_TYPE
  // Releases the object: a real player is deleted, a robot goes back to its pool. The pointer
  // must not be used afterwards.
  virtual void Destroy() = 0;
  virtual const std::string& GetLoginAddr() = 0;
  virtual PlayerData& GetPlayerData() = 0;  // today's counters, cleared on a new day
  virtual int32_t GetLoginStatus() = 0;
  virtual void set_vip(int32_t vip) = 0;
  virtual void set_name(std::string name) = 0;
  virtual void set_style(int32_t style) = 0;
  // Applies `incr` to the game record through the data layer; 0.
  virtual int32_t UpdateGameData(const MaJiangMemberGame& incr) = 0;
  virtual void SetConnectStatus(bool connect) = 0;
  virtual bool GetConnectStatus() = 0;
  virtual void SetPoints(int32_t points) = 0;
  virtual int32_t GetPoints() = 0;
  virtual const proto::CProtoLoginData& GetLoginData() = 0;  // nickname, gender, image, ...
  virtual SitDownStatus GetSitDown() = 0;
  virtual player_record_one& get_player_record_one() = 0;
  virtual void SetSitDown(SitDownStatus value) = 0;
  virtual void SetSessionID(int id) = 0;
  virtual int GetSessionID() = 0;

  // --- Room cards (gold): changed only by the database, each change with a card_log record --
  virtual int GetCardCount() = 0;  // read again from the account table
  // The count read again, as GetCardCount reads it, but none when the database gave no answer
  // (GetCardCount then answers the count last read): a decision on money that cannot read it
  // answers "try again", never a lack.
  virtual std::optional<int> ReadCardCount() = 0;
  virtual score_value_type GetScore() = 0;
  // Changes the count by `delta`; true when the database applied it (then command 13). A change
  // whose answer was lost is completed later as the answer takes it, and a credit refused stays
  // owed to the player for the start-up refund (SettledChanges::ChangeCards).
  virtual bool ChangeCardCount(int delta, int type, const std::string& param,
                               const std::string& param2) = 0;
  virtual void ChangeScore(int delta) = 0;
  virtual bool IsNew() = 0;
  virtual void SetIsNew(bool value) = 0;
  virtual void SyncCardCount() = 0;  // command 13 with the count read again
  virtual bool HasRight(int right) = 0;
  virtual int GetUserType() = 0;
  virtual int SetUserType(int type) = 0;
  virtual void SendNotice(int type, const std::string& desc) = 0;  // command 313
  virtual bool IsBlack() = 0;
  virtual bool SetBlack(bool value) = 0;  // true when stored
  virtual bool GetFreeDiamond(int diamond_num, time_t& now_time) = 0;
  virtual time_t GetLastShareTime() = 0;
  virtual void ResetLoseValue(int iScore, int iTotalScore) = 0;
  virtual int GetDayLoseValue() = 0;
  virtual int GetTableLoseValue() = 0;
  virtual int GetRoundLoseValue() = 0;
  virtual void ResetLoseValueZJH(int iScore, int iTotalScore) = 0;
  virtual int GetDayLoseValueZJH() = 0;
  virtual int GetTableLoseValueZJH() = 0;
  virtual int GetRoundLoseValueZJH() = 0;
  // The player's membership of that club, or null; valid until the next load.
  virtual club_info_t* GetClubInfoByID(int club_id) = 0;

  // --- Position and per-stay flags and sums (kept for the rooms, never stored) ---------------
  virtual std::string get_login_longitude() = 0;
  virtual void set_login_longitude(std::string& longitude) = 0;
  virtual std::string get_login_latitude() = 0;
  virtual void set_login_latitude(std::string& latitude) = 0;
  virtual bool get_is_insure() = 0;  // true at creation
  virtual void set_is_insure(bool value) = 0;
  virtual int get_from_club_id() = 0;
  virtual void set_from_club_id(int value) = 0;
  virtual fund_type get_inusre_pay() = 0;
  virtual void add_inusre_pay(fund_type value) = 0;
  virtual void set_inusre_pay(fund_type value) = 0;
  virtual fund_type get_inusre_win() = 0;
  virtual void add_inusre_win(fund_type value) = 0;
  virtual void set_inusre_win(fund_type value) = 0;
  virtual fund_type get_inusre_buy() = 0;
  virtual void add_inusre_buy(fund_type value) = 0;
  virtual void set_inusre_buy(fund_type value) = 0;
  virtual int get_delay_count() = 0;
  virtual void add_delay_count() = 0;
  virtual void set_delay_count(int value) = 0;
  virtual int get_hide() = 0;               // 0 or 1
  virtual void set_hide(bool value) = 0;    // also stored in the account table
  virtual bool get_carry_cost() = 0;
  virtual void set_carry_cost(bool value) = 0;
  virtual int get_offline_count() = 0;
  virtual void add_offline_count(int value) = 0;
  virtual void set_offline_count(int value) = 0;
  virtual void add_fuwu_cost(score_value_type value) = 0;
  virtual void set_fuwu_cost(score_value_type value) = 0;
  virtual score_value_type get_fuwu_cost() = 0;
  virtual void add_base_score(score_value_type value) = 0;
  virtual void set_base_score(score_value_type value) = 0;
  virtual score_value_type get_base_score() = 0;
  virtual void add_small_blind(score_value_type value) = 0;
  virtual void set_small_blind(score_value_type value) = 0;
  virtual score_value_type get_small_blind() = 0;
  virtual void add_big_blind(score_value_type value) = 0;
  virtual void set_big_blind(score_value_type value) = 0;
  virtual score_value_type get_big_blind() = 0;
  virtual int get_agent_id() = 0;  // as loaded
  virtual int32_t getMuted() = 0;  // read from the account table; non-zero: may not chat
  virtual std::string get_agent_profit_rate() = 0;  // as loaded; "0" without an agent

  // --- Club fund (one decimal), each change with a gold_log record --------------------------
  virtual fund_type get_club_fund(int club_id) = 0;  // 0 when not a member
  // The fund as get_club_fund reads it, but none when the database gave no answer (get_club_fund
  // then answers 0): a decision on money that cannot read it answers "try again", never a lack.
  virtual std::optional<fund_type> ReadClubFund(int club_id) = 0;
  // Adds `change` to the player's fund in the club and notifies him (command 14; 1392 too
  // for game 26) when applied. A buy-in (type 3) first writes the Redis fund record, naming
  // the debit. kRefused when nothing changed (no membership, a short fund, a record that could
  // not be written, an account gated by an unknown outcome); kUnknown when the answer was lost
  // (AccountStore::ChangeClubFund): a buy-in's record then keeps naming the debit until it is
  // found out, and gives it back if it was taken.
  virtual MoneyOutcome update_club_fund(fund_type change, int club_id, fund_type game_fund,
                                        int game_id, int game_count, int type, std::string& param,
                                        std::string& param2) = 0;
  // Changes the gold count with a full card_log record (a buy-in, type 3, first writes the
  // Redis fund record); then command 13 when applied. Answers as update_club_fund does.
  virtual MoneyOutcome UpdateCardGold(int change, int club_id, int game_card, int game_count,
                                      int type, std::string& param) = 0;
  // A gold_log record for a fund change made elsewhere; 0.
  virtual int insert_gold_log(fund_type change, int club_id, fund_type game_fund, int game_id,
                              int game_count, int type, std::string& param,
                              std::string& param2) = 0;
  // A card_log record for a gold change made elsewhere; 0.
  virtual int insert_card_log(int change, int club_id, int game_card, int game_count, int type,
                              const std::string& param, const std::string& param2) = 0;

  // --- Robot scripts (a real player keeps none and answers 0) -------------------------------
  virtual int set_robot_next_step_idx(int next_step_idx) = 0;
  virtual int set_robot_game_steps(const std::vector<int>& steps) = 0;
  virtual int get_robot_next_step() = 0;
};

// True exactly when the player is a robot (GetType() is ROBOT_TYPE). `player` must not be null.
bool IsRobot(PlayerInterface* player);

// Makes the player objects. Ownership passes to the caller, who releases an object with
// Destroy() rather than delete.
class PlayerFactory {
 public:
  // Hands a robot back to its pool; called by the robot's Destroy().
  using ReleaseCallback = std::function<void(PlayerInterface*)>;
  // Room-type text -> factor, shared by every robot of the pool.
  using RoomFactor = std::map<std::string, int>;

  // A real player of that id, nothing loaded yet (call Serialize(true) next).
  static PlayerInterface* CreateRealPlayer(uid_type mid);
  // A robot of that id, nothing loaded yet. `room_factor` is not owned and must outlive it.
  static PlayerInterface* CreateRobot(uid_type mid, ReleaseCallback release_callback,
                                      RoomFactor* room_factor);
};
