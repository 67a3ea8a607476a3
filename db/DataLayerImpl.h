#pragma once
// The data layer over one MySQL connection (the foundation's Database), with the legacy
// operations over an optional cache client and an optional Redis back end.

#include <memory>
#include <string>

#include "db/DataLayer.h"
#include "vantor2/mysql_wrapper.h"
#include "vantor2/store_watch.h"

using MemcacheConfigs = std::vector<MemcacheConfig>;

class IMemcacheHandler;
class RedisRequests;

class DataLayerImpl : public DataLayer {
 public:
  DataLayerImpl();  // connects nothing
  ~DataLayerImpl() override;

  int32_t Init(boost::asio::io_service* engine, const Configure& app_cfg) override;
  std::shared_ptr<IQueryResult> Query(const std::string& sql) override;
  Database* GetDataBase() override { return databaseconnector_.get(); }
  std::unique_ptr<Database> OpenConnection() override;
  int Exec(const std::string& sql) override;
  std::string Escape(const std::string& text) override;
  void WatchAvailability(std::function<void(std::function<void()>)> post,
                         std::function<void()> back) override;
  bool Answering() const override { return watch_ == nullptr || watch_->Up(); }

  // The back ends of the legacy operations; the server sets none.
  void SetCache(std::shared_ptr<IMemcacheHandler> cache) { memcached_agent_ = std::move(cache); }
  void SetRedis(std::unique_ptr<RedisRequests> redis);

  int32_t UpdateGameData(const MaJiangMemberGame& incr, MaJiangMemberGame* latest) override;
  int32_t Pay(uid_type mid, chips_type incr, chips_type& amount) override;
  int32_t GetPlayerBaseInfo(uid_type mid, PlayerBaseInfo& info) override;
  // Fills `info` from a cached profile array; 0, or -1 (logged, `info` untouched).
  int32_t GetPlayerBaseInfo(uid_type mid, const std::string& json, PlayerBaseInfo& info);
  int32_t GetPlayerGameInfo(uid_type mid, MaJiangMemberGame& info) override;
  int32_t GetPropsCfg(PropsCfgs_type& cfg) override;
  int32_t GetUserProps(uid_type mid, Props_type& props) override;
  int32_t GetHonorCfg(HonorCfg_type& cfg) override;
  int32_t GetHonorRecords(uid_type mid, HonorRecords_type& records) override;
  void UpdateHonorRecord(uid_type mid, const HonorRecords_type& records) override;
  int32_t GetFriends(uid_type mid, std::set<uint32_t>& friends) override;
  int32_t GetPokerFriends(uid_type mid, std::set<uint32_t>& friends) override;
  int32_t DeletePokerFriend(uid_type mid, uid_type fmid) override;
  int32_t AddPokerFriend(uid_type mid, uid_type fmid) override;
  int32_t GetRank(uid_type mid, int32_t& win_rank, int32_t& riches_rank) override;
  int32_t UpdateAwardPool(chips_type local_pool, chips_type& award_pool) override;
  void GetAward(int32_t award_factor, chips_type& award, chips_type& award_pool,
                chips_type& old_award_pool) override;
  bool IncrAwardCount(uid_type mid, int32_t incr, int32_t& amount) override;
  int32_t GetLoginInfo(uid_type mid, std::string& login_ip) override;
  int32_t GetMatchPlayers(int32_t match_type, std::set<uint32_t>& players) override;
  void WriteMatchRankingList(int32_t match_type, const std::string& ranking) override;
  int32_t GetRoomGiftCfg(RoomGiftCfg& cfgs) override;
  void GetStringResource(std::map<int, std::string>& resource) override;
  int32_t GetPlayerData(uid_type mid, google::protobuf::Message* data) override;
  int32_t UpdatePlayerData(uid_type mid, google::protobuf::Message* data) override;
  int32_t GetTaskCfg(HonorCfg_type& cfg) override;
  void LockGold(uid_type mid) override;
  void UnlockGold(uid_type mid) override;
  void UpdateRoomsList(const std::string& type, const std::string& info, int32_t sid) override;
  void UpdateRoom(int32_t roomid, const std::string& info) override;
  int32_t RedisSet(const std::string& key, const std::string& value) override;
  int32_t RedisGet(const std::string& key, std::string& value) override;
  int32_t RedisGetKeys(std::vector<std::string>& keys, std::vector<std::string>& values) override;
  int32_t RedisDel(const std::string& key) override;
  int32_t RedisIncr(const std::string& key, int32_t incr, int32_t& amount) override;
  int32_t GetOnlineTime(uid_type mid, std::string& value) override;
  int32_t SetOnlineTime(uid_type mid, const std::string& value) override;

  // The cache servers listed in the local configuration database; 0, or -1 when the read
  // fails or finds no row.
  int32_t getMemCachedConfig(MemcacheConfigs& config);

 private:
  // The two halves of GetUserProps.
  int32_t GetUserPropsFromCache(uid_type mid, Props_type& props);
  int32_t GetUserPropsFromDB(uid_type mid, Props_type& props);
  // Honor and task definitions of `sql`; `task` selects the task rows' shape.
  int32_t ReadHonorDefinitions(const std::string& sql, bool task, HonorCfg_type& cfg);
  // Runs a legacy statement; null (nothing logged) before Init.
  std::unique_ptr<IQueryResult> LegacyQuery(const std::string& sql);

  // The cache; without one every get misses and every store fails.
  bool CacheGet(const std::string& key, std::string& value);
  bool CacheSet(const std::string& key, const std::string& value);
  bool CacheRemove(const std::string& key);
  // The Redis back end; throws std::runtime_error when none is set, so that the
  // operation reports a failed request.
  RedisRequests& Redis();

  std::unique_ptr<Database> databaseconnector_;
  std::unique_ptr<RedisRequests> redisconnector_;
  boost::asio::io_service* engine_ = nullptr;  // kept for the back ends; not used otherwise
  std::shared_ptr<IMemcacheHandler> memcached_agent_;
  DBConfig_type db_cfg_;      // what Init connected with
  std::string cfg_database_;  // database of the legacy configuration tables ("DB" cfg_db)
  std::string local_config_;  // database of the cache server list ("DB" local_cfg_db)
  std::string db_prefix_;     // database (prefix) of the profile and props tables ("DB" member_db)
  // Watches databaseconnector_ (WatchAvailability); goes before it.
  std::unique_ptr<vantor2::StoreWatch> watch_;
};
