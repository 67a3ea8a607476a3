// Round-trip cost of a trivial query on the real MariaDB: through Database (ping, query,
// copy of the rows), the ping alone, and the bare client library without the ping.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <memory>
#include <string>

#include "support/service_endpoints.h"
#include "vantor2/mysql_wrapper.h"

namespace {

testsupport::ServiceEndpoints Endpoints(benchmark::State& state, bool* ok) {
  testsupport::ServiceEndpoints ep;
  std::string error;
  *ok = testsupport::ServiceEndpoints::Load(&ep, &error);
  if (!*ok) state.SkipWithError(error.c_str());
  return ep;
}

bool ConnectDatabase(benchmark::State& state, Database* db) {
  bool ok = false;
  const testsupport::ServiceEndpoints ep = Endpoints(state, &ok);
  if (!ok) return false;
  DBConfig_type config;
  config.host = ep.mysql_host;
  config.port = std::to_string(ep.mysql_port);
  config.user = ep.mysql_user;
  config.passwd = ep.mysql_password;
  config.db = ep.mysql_database;
  if (!db->Connect(config)) {
    state.SkipWithError(db->GetLastError().c_str());
    return false;
  }
  return true;
}

void BM_QueryWithPing(benchmark::State& state) {
  Database db;
  if (!ConnectDatabase(state, &db)) return;
  for (auto _ : state) {
    std::unique_ptr<IQueryResult> result(db.PQuery(std::string("SELECT 1")));
    benchmark::DoNotOptimize(result.get());
  }
}
BENCHMARK(BM_QueryWithPing)->UseRealTime();

void BM_PingAlone(benchmark::State& state) {
  bool ok = false;
  const testsupport::ServiceEndpoints ep = Endpoints(state, &ok);
  if (!ok) return;
  DBWrapper link;
  if (!link.Connect(ep.mysql_host, ep.mysql_user, ep.mysql_password, ep.mysql_database,
                    ep.mysql_port, "", "utf8")) {
    state.SkipWithError(link.What().c_str());
    return;
  }
  for (auto _ : state) link.Ping();
}
BENCHMARK(BM_PingAlone)->UseRealTime();

// The same query on the bare client library: no ping before it, no copy of the rows.
void BM_QueryWithoutPing(benchmark::State& state) {
  bool ok = false;
  const testsupport::ServiceEndpoints ep = Endpoints(state, &ok);
  if (!ok) return;
  std::unique_ptr<MYSQL, void (*)(MYSQL*)> conn(mysql_init(nullptr), mysql_close);
  if (mysql_real_connect(conn.get(), ep.mysql_host.c_str(), ep.mysql_user.c_str(),
                         ep.mysql_password.c_str(), ep.mysql_database.c_str(), ep.mysql_port,
                         nullptr, 0) == nullptr) {
    state.SkipWithError(mysql_error(conn.get()));
    return;
  }
  for (auto _ : state) {
    mysql_query(conn.get(), "SELECT 1");
    mysql_free_result(mysql_store_result(conn.get()));
  }
}
BENCHMARK(BM_QueryWithoutPing)->UseRealTime();

}  // namespace
