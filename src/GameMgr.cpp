#include "src/GameMgr.h"

#include <glog/logging.h>

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <ctime>
#include <functional>
#include <utility>

#include "Common/GwConnector.h"
#include "Common/RedisPersistence.h"
#include "Common/RedisWrapper.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "db/DataLayer.h"
#include "src/ConfigMgr.h"
#include "src/LotteryService.h"
#include "src/MessageProxy.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/PlayerInterface.h"
#include "src/RobotMgr.h"
#include "src/RoomClock.h"
#include "src/RoomKinds.h"
#include "src/ServerGlobals.h"
#include "src/money/SettledChanges.h"
#include "vantor2/configure.h"

namespace {

constexpr int kLotteryPlayType = 27;

}  // namespace

GameMgr::GameMgr(boost::asio::io_service& ios, Options options)
    : ios_(ios),
      options_(std::move(options)),
      timer_(ios),
      roommgr_(new RoomMgr(ios, options_.rooms)),
      alive_(std::make_shared<char>()) {
  previous_core_ = ServerCore::Install(this);
  EnableAlarm();
}

GameMgr::~GameMgr() {
  ShutDown();
  ServerCore::Install(previous_core_);
}

int32_t GameMgr::Initialize() {
  MessageProxy* proxy = MessageProxy::getInstance();
  if (proxy->Init(ios_) != 0) {
    FLOG(ERROR) << "ASSERT (GlobalMessageProxy::getInstance()->Init(ios_) != 0)";
    return -1;
  }
  // Robots' delayed requests enter the room dispatch as their clients' would.
  proxy->SetDispatch([](int cmd, PlayerInterface* player,
                        const std::shared_ptr<google::protobuf::Message>& message) {
    OnRoomMessage(cmd, player, message.get());
  });

  ConfigMgr* config = ConfigMgr::getInstance();
  g_server_id = config->GetSID();
  if (config->GetAppCfg() != nullptr) {
    config->GetAppCfg()->getConfig("AntiAddiction", "open", isopen_antiaddiction_);
  }

  // The limit-free activity is a plug-in; a server program that registers none runs without.
  activities_mgr_ = PluginFactories::MakeActivities(ios_);
  if (activities_mgr_ != nullptr && activities_mgr_->Init() != 0) {
    FLOG(ERROR) << "GameMgr::Initialize, assert (activities_mgr == NULL || "
                   "activities_mgr->Init(connector_) != 0)";
    return -1;
  }

  KickCallBackFun kick = [this](PlayerInterface* player, bool notify) {
    return Kick(player, notify);
  };
  robot_mgr_.reset(new RobotMgr(ios_, kick));
  if (robot_mgr_->Init() != 0) {
    FLOG(ERROR) << "robot_mgr_ init failed";
    return -1;
  }

  Tracer::getInstance()->Init(nullptr);

  // The room manager reserves room numbers in Redis and the start-up refund reads the parked
  // table amounts there, so the shared client connects before both (the gateway connector's
  // Init with the same settings keeps this link: the record worker reads on it meanwhile).
  redis_cfg redis;
  if (config->GetAppCfg() != nullptr) {
    config->GetAppCfg()->getConfig("redis", "host", redis.host_);
    config->GetAppCfg()->getConfig("redis", "port", redis.port_);
    config->GetAppCfg()->getConfig("redis", "password", redis.password_);
  }
  CRedisWrapper::getInstance()->Init(redis);
  // Fund records that fell behind while Redis was away are written first thing once it is
  // back, before any other command and without waiting for one; then the credits owed meanwhile
  // are paid.
  boost::asio::io_service* ios = &ios_;
  CRedisWrapper::getInstance()->SetCatchUp(
      [] { return SettledChanges::CatchUp(); },
      [ios](std::function<void()> task) { ios->post(std::move(task)); });
  // Redis may lose what it held (a restart without its data or its last writes, a failover, an
  // operator emptying it): the records of this run are then written again, whole, in that
  // catch-up, before anything relies on them. A check off the loop finds what the link does
  // not show, through a mark of this server's.
  CRedisWrapper::getInstance()->WatchForLoss(
      [] { FundRecords::RedisMayHaveLost(); },
      CRedisWrapper::kKey_LossMark + ":" + std::to_string(g_server_id));
  // Money changes whose answers were lost are looked up again on the loop until the database
  // answers; the retry touches no room or player, and ends with this manager.
  std::weak_ptr<char> alive = alive_;
  MoneyChanges::SetLater([ios, alive](int delay_ms, std::function<void()> task) {
    auto timer = std::make_shared<boost::asio::steady_timer>(*ios);
    timer->expires_after(std::chrono::milliseconds(delay_ms));
    timer->async_wait([timer, alive, task](const boost::system::error_code& error) {
      if (!error && !alive.expired()) task();
    });
  });
  // A store that does not answer in time is taken for away at its first time-out, so that a
  // stall holds the loop once, not once per statement: money requests meanwhile are answered
  // "try again". Once a check off the loop sees it answer, the money retry runs at once (after
  // Redis's catch-up) rather than at its next round.
  auto retry_now = [alive] {
    if (!alive.expired()) MoneyChanges::RetryNow();
  };
  DataLayer::getInstance()->WatchAvailability(
      [ios](std::function<void()> task) { ios->post(std::move(task)); }, retry_now);
  CRedisWrapper::getInstance()->WatchAvailability(retry_now);
  // The refund below trusts the fund records as far as Redis keeps what it acknowledged across a
  // crash: a setting that does not is told once here, before the first refund, within one reply
  // bound.
  redis::CheckPersistence(*CRedisWrapper::getInstance()->GetRedisClient());

  if (roommgr_->Initialize(kick, robot_mgr_.get()) != 0) {
    FLOG(ERROR) << "roommgr_ init failed";
    return -1;
  }
  if (g_game_id == kLotteryPlayType) {
    if (LotteryService::Current() == nullptr) {
      FLOG(ERROR) << "no lottery installed, g_game_id:" << g_game_id;
      return -1;
    }
    LotteryService::Current()->Init(ios_);
  } else if (!RoomKinds::Has(g_game_id)) {
    FLOG(ERROR) << "no room kind registered, g_game_id:" << g_game_id;
    return -1;
  }
  // What a previous run left (a stop by signal, a crash): its parked table amounts go back to
  // their players and its club room records go, before the gateways bring the first request,
  // a table of this run parks anything or the official rooms open. What it pays back is booked
  // with the logger once the first gateway takes the records.
  Tracer::getInstance()->HoldUntilSent();
  roommgr_->ClearPreviousRun();
  // The rows of money changes that nothing can ask for any more go, past the operator's
  // retention as the configuration stands at each pass.
  pruner_.Start([] { return ConfigMgr::getInstance()->GetMoneyRowsRetentionDays(); });

  const roomlevelcfg_type& room_cfg = roommgr_->GetRoomCfg();
  proto::CProtoReqServerRegist regist;
  regist.set_begin_room_id(room_cfg.begin);
  regist.set_end_room_id(room_cfg.end);
  regist.set_game_type(room_cfg.type_id_);
  regist.set_start_time(static_cast<int32_t>(roommgr_->clock().WallNow()));
  GwConnector* connector = GwConnector::getInstance();
  connector->SetProtoRegist(regist);

  connector->Init(
      ios_,
      [this](vantor2::TcpHandler* link, std::shared_ptr<vantor2::NativeStream> packet) {
        OnMessage(link, std::move(packet));
      },
      g_server_id, common::emEpType_GameServer, redis);
  return 0;
}

void GameMgr::ShutDown() {
  DataLayer::getInstance()->WatchAvailability(nullptr, nullptr);
  CRedisWrapper::getInstance()->WatchAvailability(nullptr);
  CRedisWrapper::getInstance()->WatchForLoss(nullptr);
  CRedisWrapper::getInstance()->SetCatchUp(nullptr);
  MoneyChanges::SetLater(nullptr);
  // Robots leave their rooms through the kick callback, so the rooms must still exist; the
  // rooms go before the players they may still point at.
  robot_mgr_.reset();
  roommgr_.reset();
  for (auto& entry : players_) {
    PlayerInterface* player = entry.second;
    player->SetRoomObject(nullptr);
    player->Destroy();
  }
  players_.clear();
  activities_mgr_.reset();
  if (LotteryService::Current() != nullptr) LotteryService::Current()->ShutDown();
}

void GameMgr::EnableAlarm() {
  timer_.expires_after(options_.alarm_period);
  std::weak_ptr<char> alive = alive_;
  timer_.async_wait([this, alive](const boost::system::error_code& error) {
    if (alive.expired()) return;
    OnAlarm(error);
  });
}

bool GameMgr::IsHitRobotScheduler(const std::string& key, time_t ts) {
  return roommgr_->IsHitRobotScheduler(key, ts);
}

PlayerInterface* GameMgr::PopRobot(const RoomInfo& /*cfg*/) {
  return robot_mgr_ == nullptr ? nullptr : robot_mgr_->PopRobot();
}
