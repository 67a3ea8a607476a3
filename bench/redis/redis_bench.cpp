// Synchronous round trip to the real Redis: through CRedisWrapper (client thread, future,
// bounded wait), through the client alone, and on bare hiredis on the calling thread.
#include <benchmark/benchmark.h>
#include <hiredis/hiredis.h>

#include <memory>
#include <string>

#include "Common/RedisWrapper.h"
#include "support/service_endpoints.h"

namespace {

bool Load(benchmark::State& state, testsupport::ServiceEndpoints* ep) {
  std::string error;
  if (testsupport::ServiceEndpoints::Load(ep, &error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

const char kKey[] = "redisbench:hash";

void BM_WrapperHget(benchmark::State& state) {
  testsupport::ServiceEndpoints ep;
  if (!Load(state, &ep)) return;
  CRedisWrapper redis;
  redis_cfg cfg;
  cfg.host_ = ep.redis_host;
  cfg.port_ = ep.redis_port;
  cfg.password_ = ep.redis_password;
  redis.Init(cfg);
  redis.hset(kKey, "field", "value");
  std::string value;
  for (auto _ : state) {
    if (redis.hget(kKey, "field", value) != 0) state.SkipWithError("hget failed");
  }
}
BENCHMARK(BM_WrapperHget)->UseRealTime();

void BM_ClientCall(benchmark::State& state) {
  testsupport::ServiceEndpoints ep;
  if (!Load(state, &ep)) return;
  redis::Client client;
  redis::ConnectOptions options;
  options.password = ep.redis_password;
  std::string error;
  if (!client.Connect(ep.redis_host, ep.redis_port, options, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(client.Call({"HGET", kKey, "field"}));
}
BENCHMARK(BM_ClientCall)->UseRealTime();

// The floor: the same command on bare hiredis, blocking on the calling thread.
void BM_BareHiredis(benchmark::State& state) {
  testsupport::ServiceEndpoints ep;
  if (!Load(state, &ep)) return;
  std::unique_ptr<redisContext, void (*)(redisContext*)> ctx(
      redisConnect(ep.redis_host.c_str(), ep.redis_port), redisFree);
  if (!ctx || ctx->err != 0) {
    state.SkipWithError("connect failed");
    return;
  }
  freeReplyObject(redisCommand(ctx.get(), "AUTH %s", ep.redis_password.c_str()));
  for (auto _ : state) freeReplyObject(redisCommand(ctx.get(), "HGET %s field", kKey));
}
BENCHMARK(BM_BareHiredis)->UseRealTime();

}  // namespace
