/*
 * Moves a test process onto the real services under a server id of its own, and gives the id and
 * the Redis wrapper back when the object goes.
 */
#include "harness/real_accounts.h"

#include <unistd.h>

#include "Common/RedisWrapper.h"
#include "db/DataLayer.h"
#include "harness/data_layer_connection.h"
#include "src/RecordWorker.h"
#include "src/ServerGlobals.h"
#include "support/service_endpoints.h"

namespace roomtest {

bool RealAccounts::Start(boost::asio::io_service& loop, AccountStore* real_store,
                         std::string* error) {
  testsupport::ServiceEndpoints ep;
  if (!logger_.Connect(error, "vantor_app_log") || !ConnectDataLayer(error) ||
      !testsupport::ServiceEndpoints::Load(&ep, error)) {
    return false;
  }
  redis_cfg redis;
  redis.host_ = ep.redis_host;
  redis.port_ = ep.redis_port;
  redis.password_ = ep.redis_password;
  previous_redis_ = CRedisWrapper::Exchange(nullptr);
  CRedisWrapper::getInstance()->Init(redis);
  server_id_ = g_server_id;
  // Process 123456 gets 700000 + 23456 = 723456, so the ids lie between 700000 and 799999.
  g_server_id = 700000 + static_cast<int>(getpid() % 100000);
  AccountStore::Install(real_store);
  // Set before the worker starts, so that a failed worker start still has the destructor undo the
  // swaps above.
  started_ = true;
  if (!RecordWorker::Get().Start(loop, DataLayer::getInstance()->OpenConnection())) {
    *error = "the record worker has no database connection";
    return false;
  }
  return true;
}

RealAccounts::~RealAccounts() {
  if (!started_) return;
  RecordWorker::Get().Stop();
  g_server_id = server_id_;
  // Must come before the exchange, or the process's own wrapper would be the one deleted.
  CRedisWrapper::Destroy();
  CRedisWrapper::Exchange(previous_redis_);
}

}  // namespace roomtest
