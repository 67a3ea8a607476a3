/*
 * Turns method calls into Redis commands and keeps track of when Redis may have lost data. Most
 * commands go through Run, which lets a due catch-up go first, waits for the reply and logs an
 * error; RunForCount and RunForMembers then read the reply's type. Connection states, the
 * availability watch and the loss check raise catch_up_due_, and PostReturn hands the loop a task
 * once Redis is back. The callbacks these threads share are copied out under catch_up_mu_ and
 * called after it is released, so they may call back into the wrapper.
 */
#include "Common/RedisWrapper.h"

#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>

#include "Common/RedisAside.h"
#include "Common/func_log.h"
#include "Common/helper.h"

const std::string CRedisWrapper::kKey_ClubRooms = "CLUB_ROOMS";
const std::string CRedisWrapper::kKey_RoomIndex = "ROOM_INDEX";
const std::string CRedisWrapper::kKey_PlayFund = "PLAYINY_FUND";
const std::string CRedisWrapper::kKey_PlayerBlack = "PLAYER_SHIELD_LIST";
const std::string CRedisWrapper::kKey_PlayerDealer = "Hundred_Dealer";
const std::string CRedisWrapper::kKey_Online_ = "Online_Player";
const std::string CRedisWrapper::kKey_Bulletin_ = "Bulletin";
const std::string CRedisWrapper::kKey_UserBasicInfo = "web_user_basic_info_";
const std::string CRedisWrapper::kKey_LossMark = "REDIS_LOSS_MARK";

namespace {

const int kRedisError = -24;  // ERROR_SERVER_REDIS_ERROR

std::string KeySubject(const std::string& key) { return "key:" + key + ","; }

std::string KeysSubject(const std::vector<std::string>& keys) {
  std::ostringstream out;
  out << "keys:" << keys << ",";
  return out.str();
}

redis::Aside AsideOf(const redis_cfg& cfg) { return {cfg.host_, cfg.port_, cfg.password_}; }

// Takes the fixed words by value and appends to that copy: {"SADD", key} with {"a", "b"} gives
// SADD key a b.
redis::Command WithArguments(redis::Command command, const std::vector<std::string>& args) {
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// One write on the watch's own connection (kept while it answers), each wait bounded by a short
// time-out: whether Redis answers it (a refusal is an answer). The key is the watch's own and
// never exists: deleting it changes nothing, yet Redis holding writes holds it.
bool ProbeWrite(redis::AsideLink& link, std::string* why) {
  std::vector<redis::Reply> replies;
  // The replies are not looked at: DEL of a missing key answers 0, and only whether an answer came
  // counts.
  return link.Run({{"DEL", "STORE_WATCH_PROBE"}}, &replies, why);
}

// A value no other run of any server gives its mark.
std::string RunValue() {
  // A process id can come back after a restart and can be the same on two hosts; the clock and the
  // random number keep the values apart then.
  std::random_device random;
  return std::to_string(getpid()) + "-" +
         std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + "-" +
         std::to_string(random());
}

}  // namespace

// Drawn once per wrapper, so a loss check started again by Init or WatchForLoss still looks for
// the same value.
CRedisWrapper::CRedisWrapper() : run_value_(RunValue()) {}

void CRedisWrapper::Init(redis_cfg& cfg) {
  // The time-outs are left out on purpose. Changing only reply_timeout_ms_ from 1000 to 500 makes
  // a new link but keeps the running loss check, as it is the same Redis; another port makes a new
  // link and starts the check over.
  const bool same_redis = initialised_ && cfg.host_ == cfg_.host_ && cfg.port_ == cfg_.port_ &&
                          cfg.password_ == cfg_.password_;
  if (same_redis && cfg.reply_timeout_ms_ == cfg_.reply_timeout_ms_ &&
      cfg.reconnect_interval_ms_ == cfg_.reconnect_interval_ms_) {
    // Linking again would fail every command other threads send meanwhile.
    FLOG(INFO) << "redis_client_ set up already for " << cfg.host_ << ":" << cfg.port_
               << ", the link is kept";
    return;
  }
  // A watch goes on over the new connection.
  std::function<void()> back;
  {
    std::lock_guard<std::mutex> lock(catch_up_mu_);
    back = back_;
  }
  // Ends the old watch, whose probe connects to the old address. This also clears back_, which is
  // why it was copied first.
  WatchAvailability(nullptr);
  cfg_ = cfg;
  initialised_ = true;
  FLOG(INFO) << "Start redis_client_.connect";
  redis::ConnectOptions options;
  options.password = cfg.password_;
  options.reply_timeout = std::chrono::milliseconds(cfg.reply_timeout_ms_);
  options.connect_timeout = options.reply_timeout;
  options.reconnect_interval = std::chrono::milliseconds(cfg.reconnect_interval_ms_);
  options.on_state = [this](const std::string& host, int port, redis::ConnectState state) {
    OnStateChanged(state);
    if (state == redis::ConnectState::kDropped) {
      FLOG_AS(ERROR, "operator()") << "redis_client_ disconnected from " << host << ":" << port;
    } else {
      FLOG_AS(INFO, "operator()") << "redis_client_.connect status:" << static_cast<int>(state);
    }
  };
  options.on_auth = [](const redis::Reply& reply) {
    if (reply.IsError()) {
      FLOG_AS(ERROR, "operator()") << "Authentication failed: " << reply.AsString();
    } else {
      FLOG_AS(INFO, "operator()") << "successful authentication";
    }
  };
  // Cleared before Connect, because on_state can raise the flag from then on and a later clear
  // could wipe that.
  catch_up_due_ = false;  // nothing fell behind before the first connection
  std::string error;
  if (!redis_client_.Connect(cfg.host_, cfg.port_, options, &error)) {
    FLOG_AS(ERROR, "Init") << "redis_client_.connect failed,exception:" << error;
  }
  // The watch is built from cfg_, which now holds the new settings, so its probe asks the same
  // Redis as the new link.
  if (back) WatchAvailability(std::move(back));
  if (!same_redis) StartLossCheck();
}

void CRedisWrapper::SetCatchUp(std::function<bool()> catch_up,
                              std::function<void(std::function<void()>)> post) {
  // A task posted earlier uses the new catch_up_, since CatchUpIfDue reads it when it runs, not
  // when it was posted.
  std::lock_guard<std::mutex> lock(catch_up_mu_);
  catch_up_ = std::move(catch_up);
  post_ = std::move(post);
}

void CRedisWrapper::OnStateChanged(redis::ConnectState state) {
  switch (state) {
    case redis::ConnectState::kDropped:
      // A link made before is lost: the next one may reach a Redis that lost what it held.
      catch_up_due_ = true;
      // Told here and not for the failed attempts below: only a link that was up can have been
      // lost, and they merely keep the catch-up due.
      TellLost();
      break;
    case redis::ConnectState::kFailed:
    case redis::ConnectState::kLookupFailed:
      // Due from the moment Redis is lost, before a new link can carry any command.
      catch_up_due_ = true;
      break;
    case redis::ConnectState::kOk:
      {
        // The run id of a new link is read at once.
        std::lock_guard<std::mutex> lock(catch_up_mu_);
        // Called with the lock held, so StartLossCheck cannot take the check away and destroy it
        // during the call.
        if (loss_check_ != nullptr) loss_check_->CheckNow();
      }
      // Outside the block above, because PostReturn locks catch_up_mu_ itself and a std::mutex
      // locked twice by one thread deadlocks.
      PostReturn();
      break;
    default:
      break;
  }
}

void CRedisWrapper::PostReturn() {
  std::function<void(std::function<void()>)> post;
  {
    std::lock_guard<std::mutex> lock(catch_up_mu_);
    post = post_;
  }
  // Without a post the flag stays up and the next command runs the catch-up; back_ is not called
  // then.
  if (!post) return;
  post([this] {
    // The catch-up goes first, so that back_ normally finds the data put right, but back_ runs
    // even if it failed. back_ is read only now, so a watch ended since the task was posted is not
    // called.
    CatchUpIfDue();
    std::function<void()> back;
    {
      std::lock_guard<std::mutex> lock(catch_up_mu_);
      back = back_;
    }
    if (back) back();
  });
}

void CRedisWrapper::WatchAvailability(std::function<void()> back) {
  // The client lets go of the watch first, so that no new command picks up one that is being
  // ended.
  redis_client_.SetWatch(nullptr);
  watch_.reset();
  {
    std::lock_guard<std::mutex> lock(catch_up_mu_);
    back_ = back;
  }
  if (!back) return;
  // The probe runs on the watch's thread only, and goes with the watch.
  auto probe = [link = std::make_shared<redis::AsideLink>(AsideOf(cfg_))](std::string* why) {
    // The link is held by a shared_ptr, so copies of the probe use one connection and it lasts
    // from one check to the next.
    return ProbeWrite(*link, why);
  };
  watch_ = std::make_shared<vantor2::StoreWatch>("redis", std::move(probe), [this] {
    // What failed while Redis was away fell due meanwhile.
    catch_up_due_ = true;
    PostReturn();
  });
  redis_client_.SetWatch(watch_);
}

void CRedisWrapper::TellLost() {
  std::function<void()> lost;
  {
    std::lock_guard<std::mutex> lock(catch_up_mu_);
    lost = lost_;
  }
  if (lost) lost();
}

void CRedisWrapper::WatchForLoss(std::function<void()> lost, std::string mark) {
  {
    std::lock_guard<std::mutex> lock(catch_up_mu_);
    lost_ = std::move(lost);
  }
  // Set before StartLossCheck, which reads it to decide whether a check is wanted and what key it
  // looks at.
  loss_mark_ = std::move(mark);
  StartLossCheck();
}

void CRedisWrapper::StartLossCheck() {
  std::unique_ptr<RedisLossCheck> check;
  bool telling = false;
  {
    std::lock_guard<std::mutex> lock(catch_up_mu_);
    // Taken out under the lock, so that from here OnStateChanged finds null and not a check that
    // is ending.
    check.swap(loss_check_);
    telling = static_cast<bool>(lost_);
  }
  check.reset();  // outside the lock: its thread may be telling a loss
  // With a `lost` but no mark there is no check, yet OnStateChanged still tells every dropped
  // link.
  if (!telling || loss_mark_.empty() || !initialised_) return;
  check = std::make_unique<RedisLossCheck>(AsideOf(cfg_), loss_mark_, run_value_,
                                           [this](const std::string&) {
                                             // `lost` takes its note before this loss makes the
                                             // catch-up due and posts it.
                                             TellLost();
                                             catch_up_due_ = true;
                                             PostReturn();
                                           });
  std::lock_guard<std::mutex> lock(catch_up_mu_);
  loss_check_ = std::move(check);
}

bool CRedisWrapper::Answering() const {
  if (!initialised_) return true;
  return redis_client_.IsConnected() && (watch_ == nullptr || watch_->Up());
}

void CRedisWrapper::CatchUpIfDue() {
  // The order matters: a nested call stops at catching_up_ and leaves the flag alone. The exchange
  // reads and clears in one step before the catch-up starts, so a loss reported while it runs
  // raises the flag again and is not wiped.
  if (catching_up_ || !catch_up_due_.exchange(false)) return;
  std::function<bool()> catch_up;
  {
    std::lock_guard<std::mutex> lock(catch_up_mu_);
    catch_up = catch_up_;
  }
  if (!catch_up) return;
  // Its own commands come back through Run: they must not start it again.
  catching_up_ = true;
  const bool caught_up = catch_up();
  catching_up_ = false;
  // One that ran with Redis away had nothing to write it with: it is for the link to come.
  if (!caught_up || !redis_client_.IsConnected()) catch_up_due_ = true;
}

bool CRedisWrapper::Run(const char* method, const std::string& subject, redis::Command command,
                        redis::Reply* reply) {
  // The command is sent even when the catch-up fails; the flag is then up again and the next
  // command tries once more.
  CatchUpIfDue();
  *reply = redis_client_.Call(std::move(command));
  // A null reply is not an error, so a GET of a missing key comes back true from here and the
  // caller must check the type.
  if (!reply->IsError()) return true;
  FLOG_AS(ERROR, method) << subject << "exception:" << reply->AsString();
  return false;
}

int CRedisWrapper::RunForCount(const char* method, const std::string& subject,
                               redis::Command command, int64_t expected, bool& flag) {
  flag = false;
  redis::Reply reply;
  if (!Run(method, subject, std::move(command), &reply)) return kRedisError;
  // An unexpected count is still an answer: SADD of three members with one already there replies
  // 2, not 3, so the flag stays false and the result is 0.
  flag = reply.IsInteger() && reply.AsInteger() == expected;
  return 0;
}

int CRedisWrapper::RunForMembers(const char* method, const std::string& key, redis::Command command,
                                 std::vector<std::string>& out) {
  redis::Reply reply;
  if (!Run(method, KeySubject(key), std::move(command), &reply)) return kRedisError;
  if (!reply.IsArray()) {
    FLOG_AS(ERROR, method) << key << ",reply:" << reply.ToString();
    return kRedisError;
  }
  // A missing key gives an empty array, so nothing is appended and the result is 0.
  reply.AppendStrings(&out);
  return 0;
}

// A key named twice is deleted once: {"a", "a"} replies at most 1 against the 2 expected, so
// exec_result stays false.
int CRedisWrapper::del(const std::vector<std::string>& keys, bool& exec_result) {
  return RunForCount("del", KeysSubject(keys), WithArguments({"DEL"}, keys),
                     static_cast<int64_t>(keys.size()), exec_result);
}

int CRedisWrapper::keys(const std::string& key_pattern, std::vector<std::string>& keys) {
  redis::Reply reply;
  if (!Run("keys", KeySubject(key_pattern), {"KEYS", key_pattern}, &reply)) return kRedisError;
  if (!reply.IsArray()) {
    FLOG_AS(ERROR, "keys") << "keys failed,key:" << key_pattern;
    return kRedisError;
  }
  reply.AppendStrings(&keys);
  return 0;
}

int CRedisWrapper::smembers(const std::string& key, std::vector<std::string>& values) {
  return RunForMembers("smembers", key, {"SMEMBERS", key}, values);
}

int CRedisWrapper::sadd(const std::string& key, std::vector<std::string> value, bool& exec_result) {
  const int64_t count = static_cast<int64_t>(value.size());
  return RunForCount("sadd", KeySubject(key), WithArguments({"SADD", key}, value), count,
                     exec_result);
}

int CRedisWrapper::sadd(const std::string& key, std::string value, bool& exec_result) {
  // The vector is spelled out so that the call picks the overload above and not this one again.
  return sadd(key, std::vector<std::string>{std::move(value)}, exec_result);
}

int CRedisWrapper::srem(const std::string& key, std::vector<std::string> value, bool& exec_result) {
  const int64_t count = static_cast<int64_t>(value.size());
  return RunForCount("srem", KeySubject(key), WithArguments({"SREM", key}, value), count,
                     exec_result);
}

int CRedisWrapper::srem(const std::string& key, std::string value, bool& exec_result) {
  return srem(key, std::vector<std::string>{std::move(value)}, exec_result);
}

int CRedisWrapper::hget(const std::string& key, std::string field, std::string& value) {
  redis::Reply reply;
  if (!Run("hget", KeySubject(key), {"HGET", key, std::move(field)}, &reply)) return kRedisError;
  if (!reply.IsString()) return kRedisError;  // a missing key or field: a null reply
  value = reply.AsString();
  return 0;
}

int CRedisWrapper::set_asyn(const std::string& key, const std::string& value) {
  // This method does not go through Run, so it must start the catch-up itself, or its SET would go
  // ahead of what fell behind.
  CatchUpIfDue();
  // Checked after the catch-up, which may have waited on Redis and seen the link go.
  if (!redis_client_.IsConnected()) {
    FLOG_AS(ERROR, "set_asyn") << KeySubject(key) << "exception:not connected";
    return kRedisError;
  }
  // `key` is captured by value because the reply can come after this method has returned and the
  // caller's string is gone.
  redis_client_.Send({"SET", key, value}, [key](const redis::Reply& reply) {
    if (reply.IsError())
      FLOG_AS(ERROR, "operator()")
          << "set_asyn failed,key:" << key << ",reply:" << reply.AsString();
  });
  redis_client_.Commit();
  return 0;
}

// EXISTS counts a repeated key each time, so {"a", "a"} replies 2 and matches the size when "a"
// exists.
int CRedisWrapper::exists(const std::vector<std::string>& keys, bool& value) {
  return RunForCount("exists", KeysSubject(keys), WithArguments({"EXISTS"}, keys),
                     static_cast<int64_t>(keys.size()), value);
}

int CRedisWrapper::hmset(const std::string& key,
                         const std::vector<std::pair<std::string, std::string>>& field_val,
                         bool& exec_result) {
  exec_result = false;
  // The pairs are laid flat after the key: (a, 1), (b, 2) gives HMSET key a 1 b 2.
  redis::Command command{"HMSET", key};
  for (const auto& pair : field_val) {
    command.push_back(pair.first);
    command.push_back(pair.second);
  }
  redis::Reply reply;
  if (!Run("hmset", KeySubject(key), std::move(command), &reply)) return kRedisError;
  exec_result = reply.IsStatus() && reply.AsString() == "OK";
  return 0;
}

int CRedisWrapper::get(const std::string& key, std::string& value) {
  redis::Reply reply;
  if (!Run("get", KeySubject(key), {"GET", key}, &reply)) return kRedisError;
  // This is the null reply of a missing key; a key of another type is an error reply that Run has
  // already caught. `value` keeps what it held.
  if (!reply.IsString()) {
    FLOG_AS(ERROR, "get") << "get failed,key:" << key;
    return kRedisError;
  }
  value = reply.AsString();
  return 0;
}

int CRedisWrapper::hgetall(const std::string& key, std::vector<std::string>& values) {
  return RunForMembers("hgetall", key, {"HGETALL", key}, values);
}

int CRedisWrapper::sismember(const std::string& key, std::string value, bool& exec_result) {
  return RunForCount("sismember", KeySubject(key), {"SISMEMBER", key, std::move(value)}, 1,
                     exec_result);
}

int CRedisWrapper::Hexists(const std::string& key, const std::string& field, bool& res) {
  return RunForCount("Hexists", "CRedisWrapper::exists", {"HEXISTS", key, field}, 1, res);
}

// The reply is not passed on: HSET answers 1 for a new field and 0 for one overwritten, and both
// are success.
int CRedisWrapper::hset(const std::string& key, std::string field, std::string value) {
  redis::Reply reply;
  return Run("hset", KeySubject(key), {"HSET", key, std::move(field), std::move(value)}, &reply)
             ? 0
             : kRedisError;
}

// Fields that were not there do not count as a failure: the number removed is ignored.
int CRedisWrapper::hdel(const std::string& key, const std::vector<std::string>& fields) {
  redis::Reply reply;
  return Run("hdel", KeySubject(key), WithArguments({"HDEL", key}, fields), &reply) ? 0
                                                                                    : kRedisError;
}

// A missing key also gives 0, as Redis answers it with a plain 0 and no error. A time of zero or
// less deletes the key.
int CRedisWrapper::Expire(const std::string& key, int expire_time) {
  redis::Reply reply;
  return Run("Expire", KeySubject(key), {"EXPIRE", key, std::to_string(expire_time)}, &reply)
             ? 0
             : kRedisError;
}

int CRedisWrapper::scan(const std::string& key_pattern, std::vector<std::string>& keys) {
  // SCAN may name a key more than once while the key space is rehashed.
  std::set<std::string> seen;
  std::vector<std::string> found;
  // "0" both begins and ends a scan, so the loop tests it after a step; tested before, it would
  // never start. Only the cursor ends it: a step may find no names and still have more to come.
  std::string cursor = "0";
  do {
    std::vector<std::string> names;
    if (scan_step(cursor, key_pattern, names) != 0) return kRedisError;
    for (std::string& name : names) {
      if (seen.insert(name).second) found.push_back(std::move(name));
    }
  } while (cursor != "0");
  // Only names found by this scan are compared with each other; one that `keys` held before the
  // call can appear a second time.
  keys.insert(keys.end(), found.begin(), found.end());
  return 0;
}

int CRedisWrapper::scan_step(std::string& cursor, const std::string& key_pattern,
                             std::vector<std::string>& keys) {
  redis::Reply reply;
  // COUNT is a hint of how many keys Redis looks at in a step, not how many match.
  if (!Run("scan", KeySubject(key_pattern),
           {"SCAN", cursor, "MATCH", key_pattern, "COUNT", "1000"}, &reply)) {
    return kRedisError;
  }
  const std::vector<redis::Reply>& step = reply.AsArray();
  if (!reply.IsArray() || step.size() != 2 || !step[0].IsString() || !step[1].IsArray()) {
    FLOG_AS(ERROR, "scan") << "scan failed,key:" << key_pattern << ",reply:" << reply.ToString();
    return kRedisError;
  }
  // Moved on only after the whole reply has passed the checks, so a caller can repeat a failed
  // step from the same place.
  cursor = step[0].AsString();
  step[1].AppendStrings(&keys);
  return 0;
}

int CRedisWrapper::eval(const std::string& script, const std::vector<std::string>& keys,
                        const std::vector<std::string>& args, redis::Reply& reply) {
  // The number tells Redis where the keys end: keys {k} and args {a, b} give EVAL script 1 k a b,
  // so the script sees KEYS[1] = k and ARGV[1] = a.
  redis::Command command{"EVAL", script, std::to_string(keys.size())};
  command.insert(command.end(), keys.begin(), keys.end());
  command.insert(command.end(), args.begin(), args.end());
  if (Run("eval", KeysSubject(keys), std::move(command), &reply)) return 0;
  // Run leaves the error in `reply` and has logged it; it is replaced so that its text is not
  // taken for the script's answer.
  reply = redis::Reply();
  return kRedisError;
}
