#include "src/PlayerCountries.h"

#include <memory>
#include <optional>
#include <utility>

#include "Common/RedisPipeline.h"
#include "Common/RedisWrapper.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/utf8_text.h"
#include "src/RecordWorker.h"
#include "src/TextLimits.h"

std::unordered_map<int, std::string>& PlayerCountries::LastRead() {
  static std::unordered_map<int, std::string> last_read;
  return last_read;
}

void PlayerCountries::ReadAside(std::vector<int> mids, std::function<void(const Countries&)> then) {
  RecordWorker::Get().PostWithoutDatabase("country", [mids = std::move(mids), then] {
    // All of them in one round trip, on the worker's thread (the client takes commands from
    // any thread).
    RedisPipeline pipeline(CRedisWrapper::getInstance()->GetRedisClient());
    for (int mid : mids) {
      pipeline.Add({"HGET", CRedisWrapper::kKey_UserBasicInfo + std::to_string(mid),
                    "parent_country"});
    }
    pipeline.Run();
    // A null reply is a player without a country; anything else but a text is no answer. A
    // country longer than the records' column is cut to it, or every record carrying it would
    // be refused whole.
    auto read = std::make_shared<std::map<int, std::optional<std::string>>>();
    std::string error;
    for (size_t n = 0; n < mids.size(); ++n) {
      const redis::Reply& reply = pipeline.ReplyOf(n);
      if (reply.IsString() || reply.IsNull()) {
        (*read)[mids[n]] =
            reply.IsString() ? CutToLength(reply.AsString(), text_limits::kCountry) : "";
      } else {
        (*read)[mids[n]] = std::nullopt;
        error = reply.AsString();
      }
    }
    RecordWorker::Result result;
    result.then = [read, error, then] {
      Countries countries;
      for (const auto& [mid, country] : *read) {
        if (country.has_value()) {
          LastRead()[mid] = *country;
          countries[mid] = *country;
          continue;
        }
        const auto last = LastRead().find(mid);
        if (last != LastRead().end()) {
          countries[mid] = last->second;
        } else {
          FLOG_AS(ERROR, "hget") << "key:" << CRedisWrapper::kKey_UserBasicInfo << mid
                                 << ",exception:" << error << ", record without a country";
          countries[mid] = "";
        }
      }
      then(countries);
    };
    return result;
  });
}

void PlayerCountries::Send(int mid,
                           std::function<std::string(const std::string& country)> statement,
                           std::function<void()> sent) {
  ReadAside({mid}, [mid, statement, sent](const Countries& countries) {
    const std::string sql = statement(countries.at(mid));
    if (sql.empty()) return;
    Tracer::getInstance()->WriteLog(sql);
    if (sent) sent();
  });
}

void PlayerCountries::Forget(int mid) { LastRead().erase(mid); }
