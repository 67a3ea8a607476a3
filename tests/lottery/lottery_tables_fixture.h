#pragma once
// The lottery's tables in a private database of the real MariaDB: rows are added with
// small verbs and read back through a LotteryCardTypeDB.

#include <initializer_list>
#include <map>
#include <string>

#include "db/db_fixture.h"
#include "lottery/LotteryCardTypeDB.h"

namespace lotterytest {

struct StartRow {
  int cardtype, count, sum_count;
};

class LotteryTablesTest : public dbtest::PrivateDbTest {
 protected:
  void SetUp() override {
    PrivateDbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    CloneTables(db_, endpoints().mysql_database, {"lottery_card_type", "lottery_odds_ratio"});
    InitLayer();
  }

  // Appends rows of one start; rows are read back in the order added.
  void AddStart(const std::string& key, std::initializer_list<StartRow> rows) {
    for (const StartRow& row : rows) {
      Sql("INSERT INTO lottery_card_type (`key`, cardtype, `count`, sum_count) VALUES ('" + key +
          "'," + std::to_string(row.cardtype) + "," + std::to_string(row.count) + "," +
          std::to_string(row.sum_count) + ")");
    }
  }

  // Sets banker `mid`'s ratio of every listed type.
  void SetRatios(int mid, const std::map<int, int>& ratios) {
    for (const auto& [type, ratio] : ratios) {
      Sql("REPLACE INTO lottery_odds_ratio (mid, cardtype, ratio) VALUES (" + std::to_string(mid) +
          "," + std::to_string(type) + "," + std::to_string(ratio) + ")");
    }
  }

  // The same ratio for the types 1 to 10.
  void SetRatioForAllTypes(int mid, int ratio) {
    std::map<int, int> ratios;
    for (int type = 1; type <= 10; ++type) ratios[type] = ratio;
    SetRatios(mid, ratios);
  }

  void Load() { tables_.Load(layer_); }

  LotteryCardTypeDB tables_;
};

}  // namespace lotterytest
