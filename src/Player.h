#pragma once
// A real user, whose account lives in the MySQL table `user`.
//
// Serialize(true) loads the account (room cards, rights, ban, hiding, agent and its profit
// rate, the JSON loss counters, the login profile, bet-button settings and clubs); a load
// may run again on a loaded player and then starts from a clean list of settings and clubs.
// Serialize(false) writes the JSON text back. Everything else the rooms keep on the player
// (seat state, per-table figures, applications, carried chips) lives only in the object.
//
// Money: room cards (gold) change only through the database procedure ChangeCard, club fund
// only through a relative UPDATE that never takes it below zero; both through the installed
// AccountStore, each change with its card_log or gold_log record sent to the logger service.
// Messages go to the client through the gateway connector.
//
// Robot derives from Player and replaces loading, sending and the money operations, so these
// stay virtual. Event-loop thread only.

#include <map>
#include <string>
#include <vector>

#include "Common/game_client.pb.h"
#include "protocol/MaJiangMemberGame.pb.h"
#include "src/PlayerBase.h"
#include "src/TextLimits.h"
#include "vantor2/query_result.h"

class Player : public PlayerBase {
 public:
  // A player of that id, nothing loaded; `type` is REAL_PLAYER_TYPE but for Robot.
  explicit Player(uid_type mid, int32_t type = REAL_PLAYER_TYPE);
  ~Player() override;

  // --- Account (loading and write-back) ----------------------------------------------------
  int32_t Serialize(bool load) override;
  // 0 loaded; -6 the account row is missing or a club or league read failed; -8 banned.
  int LoadData();
  // Writes the JSON text (with today's counters) back to the account; 0.
  int Unload();
  void ResetStrJsonData(const std::string& text) { str_json_ = text; }

  // --- Sending ---------------------------------------------------------------------------
  void SetConnector(vantor2::TcpHandler* handler) override { connector_ = handler; }
  vantor2::TcpHandler* GetConnector() override { return connector_; }
  bool SendTo(const vantor2::Stream& packet) override;
  bool SendProto(int cmd, google::protobuf::Message* msg) override;
  bool GoldPay(chips_type gold) override;
  int32_t UpdateGameData(const MaJiangMemberGame& incr) override;
  void OnGameOver(const Seat* seat) override;
  void Destroy() override;

  // --- Applications and carried chips ---------------------------------------------------
  PlayerStatInfo* getStatInfo(int32_t apply_time) override;
  std::map<int, PlayerStatInfo>& getAllStatInfo() override { return apply_; }
  std::map<int, PlayerCarryInfo>& getAllCarryInfo() override { return carry_info_; }
  void addStatInfo(PlayerStatInfo& data) override { apply_[data.apply_time] = data; }
  void addCarryInfo(PlayerCarryInfo& data) override { carry_info_[data.roomid] = data; }
  bool checkWinTopRoom(int roomid) override;
  void addWinTopRoom(int roomid) override;
  PlayerCarryInfo* getCarrInfo(int32_t roomid) override;
  int32_t set_apply_time(int32_t value) override { last_apply_time_ = value; return 0; }
  int32_t get_apply_time() override { return last_apply_time_; }

  // --- Per-table figures ------------------------------------------------------------------
  int32_t get_bet_rate() override;
  score_value_type get_final_score() override { return final_score_; }
  int32_t set_win_score(score_value_type v) override { win_score_ = v; return 0; }
  int32_t add_win_score(score_value_type v) override { win_score_ += v; return 0; }
  score_value_type get_win_score() override { return win_score_; }
  int32_t set_insure_score(score_value_type v) override { insure_score_ = v; return 0; }
  int32_t add_insure_score(score_value_type v) override { insure_score_ += v; return 0; }
  score_value_type get_insure_score() override { return insure_score_; }
  int32_t set_final_score(score_value_type v) override { final_score_ = v; return 0; }

  std::vector<std::vector<int>>& get_oper_options() override { return oper_options_; }
  void add_oper_options(std::vector<int>& pair) override { oper_options_.push_back(pair); }
  int update_oper_options(const std::string& text) override;
  void clear_oper_options() override { oper_options_.clear(); }
  void InitOperOptions() override;

  score_value_type get_bubi() override { return bubi_; }
  int32_t get_vip() override;
  int32_t set_bubi(score_value_type v) override { bubi_ = v; return 0; }
  int32_t set_carry_bet(score_value_type v) override { carry_bet_ = v; return 0; }
  score_value_type get_carry_bet() override { return carry_bet_; }

  // --- Marks, hand records and collections ---------------------------------------------------
  void get_mark(int dst_mid, std::vector<std::string>& out) override;
  std::string get_text_data(int64_t desk_guid, int count, const std::string& game_db,
                            int* videoid, int* log_time) override;
  bool is_collection_text(int videoid, const std::string& game_db) override;
  // 0 also when the hand was collected already (nothing changes then); -101 on failure.
  int insert_collection(int videoid, const std::string& game_db) override;
  int delete_collection(int videoid, const std::string& game_db) override;
  bool check_mark_islimit() override;
  // Texts longer than kMaxMarkLength are refused with -101, never cut.
  int set_mark(int dst_mid, const std::string& remarks, const std::string& playmark) override;
  void update_hide_time() override;
  int get_hide_time() override;
  void update_free_delay() override;

  // --- Profile cards ------------------------------------------------------------------------
  void LoadPlayerInfo(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp, int club_id,
                      bool get_old_data, int gold_type) override;
  void LoadPlayerInfoBigpinea(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp, int club_id,
                              int gold_type) override;
  void LoadPlayerInfoHundred(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp, int club_id,
                             int gold_type) override;
  // The short card of a robot `dst_mid`: its name, sex, icon and money, the asker's marks on
  // it, always hidden.
  virtual void LoadRobotPlayerInfo(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp);

  // --- Plain state ------------------------------------------------------------------------
  bool is_normal_game() override { return normal_game_; }
  bool set_normal_game(bool v) override { normal_game_ = v; return false; }
  const MaJiangMemberGame& GetGameInfo() override { return gameinfo_; }
  int32_t GetRichesRanking() override { return riches_rank_; }
  int32_t GetWinPointRanking() override { return win_rank_; }
  const PropsBase_type& GetTableProp() override { return table_prop_; }
  void SetTableProp(const PropsBase_type& prop) override { table_prop_ = prop; }
  int32_t GetLoginStatus() override { return status_; }
  void set_vip(int32_t vip) override { gameinfo_.set_vip(vip); }
  void set_name(std::string name) override { roleinfo_.name = std::move(name); }
  void set_style(int32_t style) override { roleinfo_.style_id = style; }
  const proto::CProtoLoginData& GetLoginData() override { return login_data_; }
  SitDownStatus GetSitDown() override { return sitdowm_status_; }
  player_record_one& get_player_record_one() override { return player_record_; }
  void SetSitDown(SitDownStatus v) override { sitdowm_status_ = v; }
  void SetSessionID(int id) override { session_id_ = id; }
  int GetSessionID() override { return session_id_; }

  // --- Room cards and account flags ----------------------------------------------------------
  int GetCardCount() override;
  std::optional<int> ReadCardCount() override;
  score_value_type GetScore() override { return score_; }
  bool ChangeCardCount(int delta, int type, const std::string& param,
                       const std::string& param2) override;
  void ChangeScore(int delta) override;
  bool IsNew() override { return is_new_; }
  void SetIsNew(bool v) override { is_new_ = v; }
  void SyncCardCount() override;
  bool HasRight(int right) override;
  int GetUserType() override { return user_type_; }
  int SetUserType(int type) override { user_type_ = type; return 0; }
  void SendNotice(int type, const std::string& desc) override;
  bool IsBlack() override { return black_; }
  bool SetBlack(bool value) override;
  bool GetFreeDiamond(int diamond_num, time_t& now_time) override;
  time_t GetLastShareTime() override { return last_share_time_; }
  void ResetLoseValue(int iScore, int iTotalScore) override;
  int GetDayLoseValue() override { return dn_.day; }
  int GetTableLoseValue() override { return dn_.table; }
  int GetRoundLoseValue() override { return dn_.round; }
  void ResetLoseValueZJH(int iScore, int iTotalScore) override;
  int GetDayLoseValueZJH() override { return zjh_.day; }
  int GetTableLoseValueZJH() override { return zjh_.table; }
  int GetRoundLoseValueZJH() override { return zjh_.round; }
  club_info_t* GetClubInfoByID(int club_id) override;

  // --- Position and per-stay flags and sums ---------------------------------------------------
  std::string get_login_longitude() override { return longitude_; }
  void set_login_longitude(std::string& v) override { longitude_ = v; }
  std::string get_login_latitude() override { return latitude_; }
  void set_login_latitude(std::string& v) override { latitude_ = v; }
  bool get_is_insure() override { return is_insure_; }
  void set_is_insure(bool v) override { is_insure_ = v; }
  int get_from_club_id() override { return from_club_id_; }
  void set_from_club_id(int v) override { from_club_id_ = v; }
  fund_type get_inusre_pay() override { return inusre_pay_; }
  void add_inusre_pay(fund_type v) override { inusre_pay_ += v; }
  void set_inusre_pay(fund_type v) override { inusre_pay_ = v; }
  fund_type get_inusre_win() override { return insure_win_; }
  void add_inusre_win(fund_type v) override { insure_win_ += v; }
  void set_inusre_win(fund_type v) override { insure_win_ = v; }
  fund_type get_inusre_buy() override { return insure_buy_; }
  void add_inusre_buy(fund_type v) override { insure_buy_ += v; }
  void set_inusre_buy(fund_type v) override { insure_buy_ = v; }
  int get_delay_count() override { return delay_count_; }
  void add_delay_count() override { ++delay_count_; }
  void set_delay_count(int v) override { delay_count_ = v; }
  int get_hide() override { return hide_ ? 1 : 0; }
  void set_hide(bool value) override;
  bool get_carry_cost() override { return carry_cost_; }
  void set_carry_cost(bool v) override { carry_cost_ = v; }
  int get_offline_count() override { return offline_count_; }
  void add_offline_count(int v) override { offline_count_ += v; }
  void set_offline_count(int v) override { offline_count_ = v; }
  void add_fuwu_cost(score_value_type v) override { fuwu_cost_ += v; }
  void set_fuwu_cost(score_value_type v) override { fuwu_cost_ = v; }
  score_value_type get_fuwu_cost() override { return fuwu_cost_; }
  void add_base_score(score_value_type v) override { base_score_heji_ += v; }
  void set_base_score(score_value_type v) override { base_score_heji_ = v; }
  score_value_type get_base_score() override { return base_score_heji_; }
  void add_small_blind(score_value_type v) override { small_blind_heji_ += v; }
  void set_small_blind(score_value_type v) override { small_blind_heji_ = v; }
  score_value_type get_small_blind() override { return small_blind_heji_; }
  void add_big_blind(score_value_type v) override { big_blind_heji_ += v; }
  void set_big_blind(score_value_type v) override { big_blind_heji_ = v; }
  score_value_type get_big_blind() override { return big_blind_heji_; }
  int get_agent_id() override { return agent_id_; }
  int32_t getMuted() override;
  std::string get_agent_profit_rate() override { return agent_profit_rate_; }

  // --- Club fund and gold ---------------------------------------------------------------------
  fund_type get_club_fund(int club_id) override;
  std::optional<fund_type> ReadClubFund(int club_id) override;
  MoneyOutcome update_club_fund(fund_type change, int club_id, fund_type game_fund, int game_id,
                                int game_count, int type, std::string& param,
                                std::string& param2) override;
  MoneyOutcome UpdateCardGold(int change, int club_id, int game_card, int game_count, int type,
                              std::string& param) override;
  int insert_gold_log(fund_type change, int club_id, fund_type game_fund, int game_id,
                      int game_count, int type, std::string& param, std::string& param2) override;
  int insert_card_log(int change, int club_id, int game_card, int game_count, int type,
                      const std::string& param, const std::string& param2) override;
  // Re-reads the gold count into the player (ReadCardCount); keeps the old one (ERROR line) on
  // failure.
  void reload_player_gold();

  int set_robot_next_step_idx(int) override { return 0; }
  int set_robot_game_steps(const std::vector<int>&) override { return 0; }
  int get_robot_next_step() override { return 0; }

  // --- Account operations for any player, loaded or not ---------------------------------------
  // These reach MySQL and Redis through the installed AccountStore (see AccountStore.h).

  // The member's club fund; 0 when not a member or on failure.
  static fund_type get_club_fund_v2(int mid, int club_id);
  static fund_type get_create_fund(int create_mid, int club_id);
  // Adds `change` to a member's fund (never below zero) with its gold_log record; no notice.
  // `club_fund` is the caller's reading before the change; `change_id` names the change (a new
  // id when empty). What became of it (AccountStore::ChangeClubFund).
  static MoneyOutcome update_club_fund_(int mid, const fund_type& change, int club_id,
                                        fund_type club_fund, fund_type game_fund, int game_id,
                                        int game_count, int type, const std::string& param,
                                        const std::string& param2,
                                        const std::string& agent_profit_rate,
                                        const std::string& change_id = std::string());
  // Tells `player` his fund in the club is now `fund` (command 14; 1392 too for game 26), as a
  // change of his own fund does.
  static void NotifyClubFund(PlayerInterface* player, int club_id, fund_type fund, int game_id);
  // A gold_log record with `club_fund` as the fund after; changes nothing; 0.
  static int insert_gold_log_(int mid, fund_type change, int club_id, fund_type club_fund,
                              fund_type game_fund, int game_id, int game_count, int type,
                              const std::string& param, const std::string& param2,
                              const std::string& agent_profit_rate);
  // Changes any player's room cards, outside any table, with the short card_log record;
  // `card_count` receives the count the database answered. True when applied. A change whose
  // answer was lost is completed as the caller takes it, once it is found out: a debit (false)
  // is given back if it was made; a credit (true) is made if it was not, and parked as room
  // cards for the start-up refund if the account refuses it.
  static bool ChangeCardCount_(uid_type mid, int delta, int& card_count, int type,
                               const std::string& param, const std::string& param2);
  // A change of the gold count with the full card_log record, named `change_id` (a new id when
  // empty). What became of it (AccountStore::ChangeCards).
  static MoneyOutcome UpdateCardGold_(int mid, int change, int club_id, int game_card,
                                      int& card_count, int game_count, int type,
                                      const std::string& param, const std::string& param2,
                                      const std::string& change_id = std::string());
  // A full card_log record with the values given; changes nothing; 0.
  static int insert_card_log_(int club_id, int mid, int change, int after_card, int game_card,
                              int game_count, int type, const std::string& param,
                              const std::string& param2);
  // Any player's gold count; 0 for an id above 999999 (no query) or on failure.
  static int GetCardCount(int mid);
  // The Redis fund record of a table amount (FundRecords::Store): 0, or -1 when it was not
  // stored now (it is written as soon as Redis answers again).
  static int SetRedisPlayerFund(int clubid, int mid, fund_type fund, int gold_type);
  // Deletes the record of that club, player and money kind, a claim that is void
  // (FundRecords::Drop): 0, or -1 when Redis failed (the deletion is then due).
  static int DelRedisPlayerFundKey(int clubid, int mid, int gold_type);

  // The agent's profit rate: "0" without an agent, "0.5" when the agent has no single rate.
  static std::string get_agent_profit_rate(int mid, int agent_id);
  static int get_agent_id(int mid);     // 0, with an ERROR line, unless exactly one row
  static int get_agent_id_v2(int mid);  // the first row's agent; 0 without a row
  static std::string get_club_name(int club_id);
  static std::string get_club_img(int club_id);
  static bool in_robot_db(int mid);
  // Whether `mid` has blocked `target_mid`.
  static bool CheckPlayerinBlackList(int mid, int target_mid);
  // This server's hundred-player banker set: 0 when added / removed, -1 otherwise.
  static int SetRedisPlayerDealer(int mid);
  static int DelRedisPlayerDealer(int mid);
  static bool CheckRedisPlayerDealer(int mid);

  // The longest remark or play mark stored, in characters as the column counts them
  // (StoredLength); longer ones are refused.
  static constexpr size_t kMaxMarkLength = text_limits::kMark;

 protected:
  int card_count_ = 0;
  score_value_type score_ = 0;  // a robot keeps its money here
  proto::CProtoLoginData login_data_;

 private:
  // The serial of the table the player is at (RoomInterface::TableSerial; 0: none): a buy-in
  // (update_club_fund, UpdateCardGold) is that table's claim in his fund record.
  int64_t TableSerial();
  // One family of loss counters kept in the account's JSON text.
  struct LossCounters {
    int day = 0;
    int table = 0;
    int round = 0;
  };
  // Lowers a family's counters after a win, never below zero.
  static void LowerLoss(LossCounters* counters, int score, int total_score);

  // Steps of the load (PlayerAccount.cpp).
  void LoadAgentProfitRate();
  void LoadLossCounters();
  void LoadPersonalSettings(const std::string& text);
  int LoadClubs();
  // The JSON text with the counters and today's day written in; other members kept
  // unless `fresh` (or the text is not an object), when the object is new.
  std::string StrJsonWithCounters(bool fresh) const;

  // The common part of the three game views; false when the asked player's profile could
  // not be read. Sets `*show_stat` when the statistics may be shown to the asker.
  bool LoadProfile(const char* view, int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp,
                   bool* show_stat);
  // Fills rsp->stat from per-room rows of game_count and total_score; false without a row.
  static bool FillRoomStats(IQueryResult* rows, int decimals,
                            proto_dezhou::CProtoRspPlayerInfo* rsp);

  vantor2::TcpHandler* connector_ = nullptr;  // not owned
  int32_t status_ = 0;
  PropsBase_type table_prop_;
  MaJiangMemberGame gameinfo_;
  SitDownStatus sitdowm_status_ = Invalid;
  int session_id_ = 0;
  bool is_new_ = false;
  int user_type_ = 0;
  bool black_ = false;
  time_t last_share_time_ = 0;
  std::string str_json_;
  LossCounters dn_, zjh_, lyc_;
  std::map<int, club_info_t> club_info_;
  std::map<int, PlayerStatInfo> apply_;
  std::map<int, PlayerCarryInfo> carry_info_;
  int32_t last_apply_time_ = 0;
  score_value_type final_score_ = 0, bubi_ = 0, carry_bet_ = 0, win_score_ = 0,
                   insure_score_ = 0;
  std::vector<std::vector<int>> oper_options_;
  std::vector<int> win_top_rooms_;
  bool normal_game_ = false;
  std::string longitude_, latitude_;
  bool is_insure_ = true;
  int32_t from_club_id_ = 0;
  fund_type insure_buy_ = 0, inusre_pay_ = 0, insure_win_ = 0;
  int32_t delay_count_ = 0;
  bool hide_ = false;
  bool carry_cost_ = false;
  int offline_count_ = 0;
  score_value_type fuwu_cost_ = 0, base_score_heji_ = 0, small_blind_heji_ = 0,
                   big_blind_heji_ = 0;
  int agent_id_ = 0;
  std::string agent_profit_rate_ = "0";
  player_record_one player_record_;
};
