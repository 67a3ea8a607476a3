#pragma once
// The server's one Redis connection, with a method per command the server uses.
//
// Every method returns 0, or -24 (ERROR_SERVER_REDIS_ERROR) when Redis gave no usable
// answer: not connected, no reply within the configured bound, or an error reply (which
// is never taken as a value). A failure writes "(ERROR) <method>|<key>,exception:<why>".
// Boolean results are set to false before the command is sent and stay false on failure.
// Methods are called on the event-loop thread and block it at most the reply time-out.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Common/RedisClient.h"
#include "Common/RedisLossCheck.h"
#include "vantor2/singleton.h"
#include "vantor2/store_watch.h"

// Where Redis is.
struct redis_cfg {
  std::string host_;
  int port_ = 6379;
  std::string password_;               // AUTH is sent only when not empty
  int reply_timeout_ms_ = 1000;        // the longest wait for one reply
  int reconnect_interval_ms_ = 1000;  // the longest wait between reconnection attempts
};

class CRedisWrapper : public Singleton<CRedisWrapper> {
 public:
  static const std::string kKey_ClubRooms;      // "CLUB_ROOMS"
  static const std::string kKey_RoomIndex;      // "ROOM_INDEX"
  static const std::string kKey_PlayFund;       // "PLAYINY_FUND"
  static const std::string kKey_PlayerBlack;    // "PLAYER_SHIELD_LIST"
  static const std::string kKey_PlayerDealer;   // "Hundred_Dealer"
  static const std::string kKey_Online_;        // "Online_Player"
  static const std::string kKey_Bulletin_;      // "Bulletin"
  static const std::string kKey_UserBasicInfo;  // "web_user_basic_info_"
  static const std::string kKey_LossMark;       // "REDIS_LOSS_MARK" (WatchForLoss)

  CRedisWrapper();

  // Connects to cfg's host and port; a server that is down now or goes away later is
  // reconnected in the background, and commands fail with -24 meanwhile. Called again with the
  // settings it runs on (the gateway connector does so at start, while the record worker may be
  // sending on the client), it keeps the link as it is. With other settings it links anew:
  // commands other threads send meanwhile fail at once as while Redis is down, the watch and
  // the catch-up go on over the new link, and a new Redis is checked for a loss at once. On
  // the event loop.
  void Init(redis_cfg& cfg);

  // What must be put right before anything else is sent once Redis is back after a loss (the
  // records that fell behind while it was away). After every reconnection `catch_up` runs on
  // the event-loop thread before the next command of any method here, again before each one
  // until it answers true with Redis there (a server still loading its data refuses it at
  // first): it falls due when Redis is lost, before a new link can be used. When `post`
  // is given the reconnection also hands it a task that runs `catch_up` (from the connection's
  // thread: `post` must queue the task on the event loop), so that it runs even when no
  // command comes. Nulls clear both; call on the event loop.
  void SetCatchUp(std::function<bool()> catch_up,
                  std::function<void(std::function<void()>)> post = nullptr);

  // From now on (after Init) the client is watched (redis::Client::SetWatch): once a command's
  // reply does not come within the reply time-out, Redis is away and every method fails at once
  // with -24, sending nothing, until a check off the loop (a connection of its own with short
  // time-outs, sending a write, as a Redis that holds writes is no more use than a stalled one)
  // sees it answer. Then the catch-up falls due, and a task that runs it and then `back` is
  // handed to the `post` of SetCatchUp, as after a reconnection (where `back` runs too). Null
  // ends the watch; Init keeps it, over the new connection. Call on the event loop.
  void WatchAvailability(std::function<void()> back);
  // Whether Redis is taken to answer: connected and not away, or never set up (Init).
  bool Answering() const;

  // From now on (after Init) `lost` is told whenever Redis may have lost what it held, the
  // moment that is known and before anything is sent on a link that comes after it, and the
  // catch-up falls due, handed to the `post` of SetCatchUp as after a reconnection: when a link
  // made before is lost (the next may reach a Redis that restarted empty or without its last
  // writes, or another server after a failover); and, with `mark` (a key of this run's own),
  // when the check off the loop (RedisLossCheck, every second and on each new link, on a
  // connection of its own) finds Redis's run id changed while the link stayed up or `mark` no
  // longer holding this run's value (emptied), or finds it the first time. `lost` runs on the
  // connection's or the check's thread: it must only take note. Null ends it; Init keeps it,
  // over the new connection (a check of another Redis starts over). Call on the event loop.
  void WatchForLoss(std::function<void()> lost, std::string mark = "");

  // The wrapped client, for commands without a method here. Lives as long as the wrapper.
  redis::Client* GetRedisClient() { return &redis_client_; }

  // DEL; exec_result: every key given was deleted.
  int del(const std::vector<std::string>& keys, bool& exec_result);
  // KEYS; appends the names found to `keys` (kept contents stay).
  int keys(const std::string& key_pattern, std::vector<std::string>& keys);
  // SMEMBERS; appends the members to `values`.
  int smembers(const std::string& key, std::vector<std::string>& values);
  // SADD; exec_result: every member given was new.
  int sadd(const std::string& key, std::vector<std::string> value, bool& exec_result);
  int sadd(const std::string& key, std::string value, bool& exec_result);
  // SREM; exec_result: every member given was removed.
  int srem(const std::string& key, std::vector<std::string> value, bool& exec_result);
  int srem(const std::string& key, std::string value, bool& exec_result);
  // HGET; -24 without a log line, `value` unchanged, when the key or field is missing.
  int hget(const std::string& key, std::string field, std::string& value);
  // SET without waiting for the reply: 0 once handed to the connection, -24 at once when
  // not connected. A later error reply is logged.
  int set_asyn(const std::string& key, const std::string& value);
  // EXISTS; value: every key given exists.
  int exists(const std::vector<std::string>& keys, bool& value);
  // HMSET of (field, value) pairs; exec_result: the reply was "OK".
  int hmset(const std::string& key,
            const std::vector<std::pair<std::string, std::string>>& field_val, bool& exec_result);
  // GET; a missing key logs "get failed,key:" and gives -24.
  int get(const std::string& key, std::string& value);
  // HGETALL; appends fields and values alternately to `values`.
  int hgetall(const std::string& key, std::vector<std::string>& values);
  // SISMEMBER; exec_result: `value` is a member.
  int sismember(const std::string& key, std::string value, bool& exec_result);
  // HEXISTS; res: the field exists.
  int Hexists(const std::string& key, const std::string& field, bool& res);
  // HSET, HDEL and EXPIRE (seconds).
  int hset(const std::string& key, std::string field, std::string value);
  int hdel(const std::string& key, const std::vector<std::string>& fields);
  int Expire(const std::string& key, int expire_time);
  // SCAN through the whole key space for names matching `key_pattern`, one bounded wait
  // per step; appends each name found once (kept contents stay). Unlike KEYS it never
  // holds Redis up for long. A failed step gives -24 and appends nothing.
  int scan(const std::string& key_pattern, std::vector<std::string>& keys);
  // One step of that SCAN from `cursor` ("0" to begin), which it moves on ("0" again once the
  // key space is done), appending the names this step found (a name may come again in a later
  // step). A failed step gives -24, appends nothing and leaves `cursor` as it was.
  int scan_step(std::string& cursor, const std::string& key_pattern,
                std::vector<std::string>& keys);
  // EVAL of a Lua script with its keys and arguments, run by Redis as one step that no
  // other client's command interleaves with; `reply` gets the script's answer. An error
  // reply (also a failing script) gives -24 and leaves `reply` null.
  int eval(const std::string& script, const std::vector<std::string>& keys,
           const std::vector<std::string>& args, redis::Reply& reply);

 private:
  // Runs the catch-up when a loss of Redis made it due and it is not running already; it stays
  // due when it does not succeed, or ran while Redis was away.
  void CatchUpIfDue();
  // Redis is there again (reconnected, or seen answering by the watch): hands the loop the
  // catch-up, then what WatchAvailability was given. From any thread.
  void PostReturn();
  // Tells what WatchForLoss was given that Redis may have lost what it held. From any thread.
  void TellLost();
  // Starts the check of WatchForLoss over cfg_, ending one that runs; none without a `lost` and
  // a mark. On the event loop.
  void StartLossCheck();
  // Called from the connection's thread at every change of the connection's state.
  void OnStateChanged(redis::ConnectState state);

  // Sends `command` and waits for its reply within the bound. False, after the ERROR line
  // "<method>|<subject>exception:<why>", when there is no reply or it is an error.
  bool Run(const char* method, const std::string& subject, redis::Command command,
           redis::Reply* reply);
  // Runs `command` and sets `flag` when its integer reply equals `expected`.
  int RunForCount(const char* method, const std::string& subject, redis::Command command,
                  int64_t expected, bool& flag);
  // Runs `command` (a reply of members) and appends the strings of its array reply; any
  // other reply logs `key` + ",reply:" + the reply and gives -24.
  int RunForMembers(const char* method, const std::string& key, redis::Command command,
                    std::vector<std::string>& out);

  std::mutex catch_up_mu_;  // guards the two functions against the connection's thread
  std::function<bool()> catch_up_;
  std::function<void(std::function<void()>)> post_;
  std::function<void()> back_;  // guarded by catch_up_mu_ too
  std::function<void()> lost_;  // guarded by catch_up_mu_ too
  std::atomic<bool> catch_up_due_{false};
  bool catching_up_ = false;  // event-loop thread only
  std::string loss_mark_;     // the key WatchForLoss was given; event-loop thread only
  const std::string run_value_;  // what the mark holds while this wrapper keeps it
  // Guarded by catch_up_mu_ (the connection's thread wakes it); after what it calls back.
  std::unique_ptr<RedisLossCheck> loss_check_;

  redis_cfg cfg_;  // what Init connected with
  bool initialised_ = false;
  std::shared_ptr<vantor2::StoreWatch> watch_;  // shared with the client's calls under way
  redis::Client redis_client_;  // last: its thread stops before the members above go
};
