// Synchronous round trips to the real Redis, GET and HGET: through CRedisWrapper, through
// Client::Call, and on bare hiredis on the calling thread (the floor). BM_CallToBare
// alternates batches of Client::Call and bare hiredis calls on the same server, so that both
// see the same load, and reports the medians and the median of the per-batch ratios.
// BM_PipelineToCall does the same for a pipeline of one or three commands against as many
// calls one after the other.
#include <benchmark/benchmark.h>
#include <hiredis/hiredis.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Common/RedisPipeline.h"
#include "Common/RedisWrapper.h"
#include "support/service_endpoints.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kHash[] = "redisbench:hash";
const char kString[] = "redisbench:string";

// Arg 0: GET of a string; arg 1: HGET of a hash field.
redis::Command Command(int64_t kind) {
  if (kind == 0) return {"GET", kString};
  return {"HGET", kHash, "field"};
}

bool Load(benchmark::State& state, testsupport::ServiceEndpoints* ep) {
  std::string error;
  if (testsupport::ServiceEndpoints::Load(ep, &error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

using Context = std::unique_ptr<redisContext, void (*)(redisContext*)>;

// A bare hiredis connection, authenticated, with the keys the benchmarks read in place.
Context BareConnect(const testsupport::ServiceEndpoints& ep) {
  Context ctx(redisConnect(ep.redis_host.c_str(), ep.redis_port), redisFree);
  if (!ctx || ctx->err != 0) return Context(nullptr, redisFree);
  freeReplyObject(redisCommand(ctx.get(), "AUTH %s", ep.redis_password.c_str()));
  freeReplyObject(redisCommand(ctx.get(), "SET %s value", kString));
  freeReplyObject(redisCommand(ctx.get(), "HSET %s field value", kHash));
  return ctx;
}

void BareCall(redisContext* ctx, const redis::Command& command) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& arg : command) {
    argv.push_back(arg.data());
    lengths.push_back(arg.size());
  }
  freeReplyObject(redisCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(),
                                   lengths.data()));
}

bool ClientConnect(benchmark::State& state, const testsupport::ServiceEndpoints& ep,
                   redis::Client* client) {
  redis::ConnectOptions options;
  options.password = ep.redis_password;
  std::string error;
  if (client->Connect(ep.redis_host, ep.redis_port, options, &error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

void BM_Wrapper(benchmark::State& state) {
  testsupport::ServiceEndpoints ep;
  if (!Load(state, &ep) || !BareConnect(ep)) return;
  CRedisWrapper redis;
  redis_cfg cfg;
  cfg.host_ = ep.redis_host;
  cfg.port_ = ep.redis_port;
  cfg.password_ = ep.redis_password;
  redis.Init(cfg);
  std::string value;
  for (auto _ : state) {
    const int result = state.range(0) == 0 ? redis.get(kString, value)
                                           : redis.hget(kHash, "field", value);
    if (result != 0) state.SkipWithError("command failed");
  }
}
BENCHMARK(BM_Wrapper)->Arg(0)->Arg(1)->UseRealTime();

void BM_ClientCall(benchmark::State& state) {
  testsupport::ServiceEndpoints ep;
  if (!Load(state, &ep) || !BareConnect(ep)) return;
  redis::Client client;
  if (!ClientConnect(state, ep, &client)) return;
  const redis::Command command = Command(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(client.Call(command));
}
BENCHMARK(BM_ClientCall)->Arg(0)->Arg(1)->UseRealTime();

void BM_BareHiredis(benchmark::State& state) {
  testsupport::ServiceEndpoints ep;
  if (!Load(state, &ep)) return;
  Context ctx = BareConnect(ep);
  if (!ctx) return state.SkipWithError("connect failed");
  const redis::Command command = Command(state.range(0));
  for (auto _ : state) BareCall(ctx.get(), command);
}
BENCHMARK(BM_BareHiredis)->Arg(0)->Arg(1)->UseRealTime();

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Target: Client::Call within 1.5 times a bare hiredis round trip.
void BM_CallToBare(benchmark::State& state) {
  constexpr int kBatches = 21;
  constexpr int kCallsPerBatch = 500;
  testsupport::ServiceEndpoints ep;
  if (!Load(state, &ep)) return;
  Context ctx = BareConnect(ep);
  if (!ctx) return state.SkipWithError("connect failed");
  redis::Client client;
  if (!ClientConnect(state, ep, &client)) return;
  const redis::Command command = Command(state.range(0));
  const auto per_call_us = [](Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
           kCallsPerBatch;
  };
  for (auto _ : state) {
    std::vector<double> call, bare, ratio;
    for (int batch = 0; batch < kBatches; ++batch) {
      Clock::time_point start = Clock::now();
      for (int i = 0; i < kCallsPerBatch; ++i) benchmark::DoNotOptimize(client.Call(command));
      call.push_back(per_call_us(start));
      start = Clock::now();
      for (int i = 0; i < kCallsPerBatch; ++i) BareCall(ctx.get(), command);
      bare.push_back(per_call_us(start));
      ratio.push_back(call.back() / bare.back());
    }
    state.counters["call_us"] = Median(call);
    state.counters["bare_us"] = Median(bare);
    state.counters["call_to_bare"] = Median(ratio);
  }
}
BENCHMARK(BM_CallToBare)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A pipeline of `range(0)` HGETs waited for as one (RedisPipeline::Run), alternated in batches
// with as many Client::Call round trips one after the other, on the same client.
void BM_PipelineToCall(benchmark::State& state) {
  constexpr int kBatches = 21;
  constexpr int kRunsPerBatch = 300;
  testsupport::ServiceEndpoints ep;
  if (!Load(state, &ep) || !BareConnect(ep)) return;
  redis::Client client;
  if (!ClientConnect(state, ep, &client)) return;
  const redis::Command command = Command(1);
  const int commands = static_cast<int>(state.range(0));
  const auto per_run_us = [](Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
           kRunsPerBatch;
  };
  for (auto _ : state) {
    std::vector<double> pipeline, calls;
    for (int batch = 0; batch < kBatches; ++batch) {
      Clock::time_point start = Clock::now();
      for (int i = 0; i < kRunsPerBatch; ++i) {
        RedisPipeline run(&client);
        for (int n = 0; n < commands; ++n) run.Add(command);
        run.Run();
      }
      pipeline.push_back(per_run_us(start));
      start = Clock::now();
      for (int i = 0; i < kRunsPerBatch; ++i) {
        for (int n = 0; n < commands; ++n) benchmark::DoNotOptimize(client.Call(command));
      }
      calls.push_back(per_run_us(start));
    }
    state.counters["pipeline_us"] = Median(pipeline);
    state.counters["calls_us"] = Median(calls);
  }
}
BENCHMARK(BM_PipelineToCall)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
