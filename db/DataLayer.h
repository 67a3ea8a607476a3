#pragma once
// The server's single access point to MySQL, a process-wide singleton:
//
//   DataLayer* db = Singleton<DataLayer, DataLayerBuilder>::getInstance();
//   db->Init(&io, *ConfigMgr::getInstance()->GetAppCfg());   // once, at start-up
//   auto rows = db->Query(Sprintf("SELECT ... WHERE `name` = '%s'", db->Escape(name).c_str()));
//   if (rows != nullptr && rows->RowCount() > 0) ...;
//   int changed = db->Exec(sql);                              // -1 on failure
//
// Query and Exec are synchronous, over one connection, on the event-loop thread. The
// interface also carries legacy operations over a key-value cache and Redis, and reads of
// legacy configuration tables; this server sets up neither back end, so those answer their
// failure values (UpdateAwardPool, which does nothing, is the only one it runs).

#include <boost/asio/io_service.hpp>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/helper.h"  // IsSqlIdentifier, for the names callers qualify tables with
#include "db/DataRecords.h"
#include "vantor2/query_result.h"
#include "vantor2/singleton.h"

class Configure;
class Database;
class MaJiangMemberGame;
namespace google::protobuf {
class Message;
}

class DataLayer;

// Builds the one DataLayerImpl behind the interface.
struct DataLayerBuilder {
  DataLayer* New();
  void Delete(DataLayer* p);  // null does nothing
};

// The databases named by the application configuration's "DB" element; empty until Init
// reads them. Callers qualify table names with them.
extern std::string g_game_db;      // the game database, the one the connection opens
extern std::string g_play_log_db;  // the play-log database
extern std::string g_office_db;    // the office database


class DataLayer : public Singleton<DataLayer, DataLayerBuilder> {
 public:
  virtual ~DataLayer() = default;

  // Reads the "DB" settings of `app_cfg` (the application configuration) and connects.
  // 0 when connected; -2 when MySQL refused; -1 when a configured database name is not
  // an identifier. A missing required setting stops the process. Called once, first.
  virtual int32_t Init(boost::asio::io_service* engine, const Configure& app_cfg) = 0;

  // ---- legacy per-player records (cache and Redis back ends) ----

  // Does nothing; 0, `latest` unchanged.
  virtual int32_t UpdateGameData(const MaJiangMemberGame& incr, MaJiangMemberGame* latest) = 0;
  // UpdateGameData's result; on 0 `amount` is the (unfilled) latest gold, 0.
  virtual int32_t Pay(uid_type mid, chips_type incr, chips_type& amount) = 0;
  // The profile from the cache, else from the profile tables (then cached). 0 or -1.
  virtual int32_t GetPlayerBaseInfo(uid_type mid, PlayerBaseInfo& info) = 0;
  // Does nothing; 0.
  virtual int32_t GetPlayerGameInfo(uid_type mid, MaJiangMemberGame& info) = 0;
  // Appends the prop shop settings; 0, or -1 when the read fails or finds no row.
  virtual int32_t GetPropsCfg(PropsCfgs_type& cfg) = 0;
  // Appends the player's props from the cache, else from the props tables. 0 or -1.
  virtual int32_t GetUserProps(uid_type mid, Props_type& props) = 0;
  // Appends the valid honor definitions (type other than 4); 0, or -1 when the read fails.
  virtual int32_t GetHonorCfg(HonorCfg_type& cfg) = 0;
  // Appends the player's honor records (none when he has none); 0 or -1.
  virtual int32_t GetHonorRecords(uid_type mid, HonorRecords_type& records) = 0;
  // Stores all of the player's honor records.
  virtual void UpdateHonorRecord(uid_type mid, const HonorRecords_type& records) = 0;
  // Insert the ids of the player's friends / poker friends; 0, or -1 (also for none).
  virtual int32_t GetFriends(uid_type mid, std::set<uint32_t>& friends) = 0;
  virtual int32_t GetPokerFriends(uid_type mid, std::set<uint32_t>& friends) = 0;
  // Unlink / link two poker friends, both directions; 0 when both changed, else -1.
  virtual int32_t DeletePokerFriend(uid_type mid, uid_type fmid) = 0;
  virtual int32_t AddPokerFriend(uid_type mid, uid_type fmid) = 0;
  // 0 with both ranks; -1 with both 0.
  virtual int32_t GetRank(uid_type mid, int32_t& win_rank, int32_t& riches_rank) = 0;
  // Does nothing; 0, `award_pool` unchanged.
  virtual int32_t UpdateAwardPool(chips_type local_pool, chips_type& award_pool) = 0;
  // Does nothing.
  virtual void GetAward(int32_t award_factor, chips_type& award, chips_type& award_pool,
                        chips_type& old_award_pool) = 0;
  // Adds `incr` to the player's award counter; true with the new count in `amount`.
  virtual bool IncrAwardCount(uid_type mid, int32_t incr, int32_t& amount) = 0;
  // 0 with the cached, non-empty log-in address; -1.
  virtual int32_t GetLoginInfo(uid_type mid, std::string& login_ip) = 0;
  // Inserts the players of a match (possibly none); 0 or -1.
  virtual int32_t GetMatchPlayers(int32_t match_type, std::set<uint32_t>& players) = 0;
  virtual void WriteMatchRankingList(int32_t match_type, const std::string& ranking) = 0;
  // Appends the timed room gifts; 0, or -1 when the read fails.
  virtual int32_t GetRoomGiftCfg(RoomGiftCfg& cfgs) = 0;
  // Inserts the text resources; an id already present keeps its text.
  virtual void GetStringResource(std::map<int, std::string>& resource) = 0;
  // Read / store the player's cached record into / from `data`; always 0.
  virtual int32_t GetPlayerData(uid_type mid, google::protobuf::Message* data) = 0;
  virtual int32_t UpdatePlayerData(uid_type mid, google::protobuf::Message* data) = 0;
  // Appends the valid task definitions (type 4); 0, or -1 when the read fails.
  virtual int32_t GetTaskCfg(HonorCfg_type& cfg) = 0;
  // Mark / unmark the player's gold as locked for a day.
  virtual void LockGold(uid_type mid) = 0;
  virtual void UnlockGold(uid_type mid) = 0;
  // Cache a room list / a room's text for a day.
  virtual void UpdateRoomsList(const std::string& type, const std::string& info, int32_t sid) = 0;
  virtual void UpdateRoom(int32_t roomid, const std::string& info) = 0;
  // Generic Redis strings: 0, or -15 (writes) / -16 (reads) when the request fails.
  // RedisGet leaves `value` unchanged for a missing key; RedisGetKeys appends one value
  // per key, "" for a missing one.
  virtual int32_t RedisSet(const std::string& key, const std::string& value) = 0;
  virtual int32_t RedisGet(const std::string& key, std::string& value) = 0;
  virtual int32_t RedisGetKeys(std::vector<std::string>& keys,
                               std::vector<std::string>& values) = 0;
  virtual int32_t RedisDel(const std::string& key) = 0;
  virtual int32_t RedisIncr(const std::string& key, int32_t incr, int32_t& amount) = 0;
  // 0 with the cached, non-empty text; 1 otherwise.
  virtual int32_t GetOnlineTime(uid_type mid, std::string& value) = 0;
  // 0, or -1 when it could not be cached.
  virtual int32_t SetOnlineTime(uid_type mid, const std::string& value) = 0;

  // ---- MySQL ----

  // Runs `sql` (complete text, several statements allowed) and returns the rows of every
  // result set, held by the caller; a result with no row when nothing matched; null when
  // the text failed (logged once) or before Init.
  virtual std::shared_ptr<IQueryResult> Query(const std::string& sql) = 0;
  // The connection itself; null before Init. Owned by the data layer.
  virtual Database* GetDataBase() = 0;
  // A new connection with the settings Init read, for a thread of its own; null before Init
  // or when MySQL refused it (logged).
  virtual std::unique_ptr<Database> OpenConnection() = 0;
  // Runs `sql`; the changed rows summed over its statements (rows set to the values they
  // hold do not count), or -1 when it failed (logged once) or before Init.
  virtual int Exec(const std::string& sql) = 0;
  // `text` escaped for use between single quotes in a statement, through the live
  // connection's character set (the connection-independent escaping before Init). Every
  // outside text put into SQL goes through it. The result is valid UTF-8, as EscapeString's.
  virtual std::string Escape(const std::string& text) = 0;

  // From now on (after Init) the connection is watched (vantor2::StoreWatch): once a statement
  // runs out its time-out or the link cannot be made, the database is away and Query and Exec
  // fail at once, sending nothing, until a thread with a connection of its own and short
  // time-outs sees it take writes of the loop's kind (ProbeMoneyWrite: the game database must
  // hold the money tables); then `post` is handed a task that runs `back`, and must queue it on
  // the event loop. An empty `post` ends the watch (the thread stops, statements wait as
  // before); so does the data layer's end. Call on the event loop.
  virtual void WatchAvailability(std::function<void(std::function<void()>)> post,
                                 std::function<void()> back) = 0;
  // Whether the database is taken to answer: not watched, or watched and not away.
  virtual bool Answering() const = 0;
};
