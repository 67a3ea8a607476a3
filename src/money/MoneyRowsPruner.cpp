#include "src/money/MoneyRowsPruner.h"

#include <string>
#include <utility>
#include <vector>

#include "Common/RedisPipeline.h"
#include "Common/RedisWrapper.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/money/ParkedFunds.h"
#include "src/RecordWorker.h"
#include "src/ServerGlobals.h"
#include "vantor2/mysql_wrapper.h"

namespace {

// The changes this server's fund records name, as the items of an SQL list ('' first, so that
// it is never empty); false when Redis did not list or read them all.
bool NamedByRecords(std::string* list) {
  std::vector<std::string> keys;
  if (CRedisWrapper::getInstance()->scan(AccountStore::TableFundPattern(0), keys) != 0) {
    return false;
  }
  RedisPipeline pipeline(CRedisWrapper::getInstance()->GetRedisClient());
  for (const std::string& key : keys) pipeline.Add({"HGET", key, "pending"});
  pipeline.Run();
  *list = "''";
  for (size_t n = 0; n < keys.size(); ++n) {
    const redis::Reply& reply = pipeline.ReplyOf(n);
    if (reply.IsNull()) continue;  // no such field, or the record went meanwhile
    if (!reply.IsString()) {
      FLOG_AS(ERROR, "MoneyRowsPruner")
          << "fund record not read, nothing pruned now,key:" << keys[n]
          << ",reply:" << reply.ToString();
      return false;
    }
    std::string id;
    fund_type delta = 0;
    if (FundRecords::ParsePending(reply.AsString(), &id, &delta)) {
      *list += ",'" + DataLayer::getInstance()->Escape(id) + "'";
    }
  }
  return true;
}

// The statements of one batch for server `server_id`, rows older than `days` days.
struct Batches {
  std::string changes;
  std::string owed;
};

Batches BatchesOf(int server_id, int days, const std::string& named) {
  const std::string aged = Sprintf("`at` < NOW() - INTERVAL %d DAY", days);
  const std::string limit = " LIMIT " + std::to_string(MoneyRowsPruner::kBatch);
  return {"DELETE FROM `money_changes` WHERE " + aged + " AND `id` LIKE '" +
              std::to_string(server_id) +
              "-%' AND (`applied` = 0 OR `recorded` = 1) AND `id` NOT IN (" + named +
              ") AND NOT EXISTS (SELECT 1 FROM `owed_credits` WHERE `owed_credits`.`server_id` "
              "= " +
              std::to_string(server_id) +
              " AND `owed_credits`.`paid` = 0 AND `owed_credits`.`attempt` = "
              "`money_changes`.`id`)" +
              limit,
          "DELETE FROM `owed_credits` WHERE `server_id` = " + std::to_string(server_id) +
              " AND `paid` = 1 AND " + aged + limit};
}

// Up to kBatchesPerJob batches on `db`, the changes' rows first; then, on the loop, the next
// job when rows are left.
RecordWorker::Result Prune(Database& db, const Batches& batches, int days) {
  RecordWorker::Result result;
  int pruned[2] = {0, 0};  // rows of changes, of credits owed
  int table = 0;
  for (int batch = 0; batch < MoneyRowsPruner::kBatchesPerJob && table < 2; ++batch) {
    const int deleted = db.PExecute_(table == 0 ? batches.changes : batches.owed);
    if (deleted < 0) {
      result.error = db.GetLastError();
      return result;
    }
    pruned[table] += deleted;
    if (deleted < MoneyRowsPruner::kBatch) ++table;
  }
  const bool left = table < 2;
  result.then = [pruned, left, days] {
    FLOG(INFO) << "money rows pruned, changes:" << pruned[0] << ",owed credits:" << pruned[1]
               << ",older than days:" << days << (left ? ",more left" : "");
    if (left) MoneyRowsPruner::Pass(days);
  };
  return result;
}

}  // namespace

void MoneyRowsPruner::Start(std::function<int()> retention_days) {
  retention_days_ = std::move(retention_days);
  Arm();
}

void MoneyRowsPruner::Arm() {
  timer_.expires_after(kPassEvery);
  timer_.async_wait([this](const boost::system::error_code& error) {
    if (error) return;  // cancelled: this may be gone
    Pass(retention_days_());
    Arm();
  });
}

bool MoneyRowsPruner::Pass(int retention_days) {
  if (retention_days < 1) return false;
  if (MoneyChanges::Count() != 0) {
    FLOG(INFO) << "money rows not pruned now, changes in hand:" << MoneyChanges::Count();
    return false;
  }
  std::string named;
  if (!NamedByRecords(&named)) return false;
  const Batches batches = BatchesOf(g_server_id, retention_days, named);
  RecordWorker::Get().Post("money rows", [batches, retention_days](Database& db) {
    return Prune(db, batches, retention_days);
  });
  return true;
}
