/*
 * Reduces the rows of two log tables to signed sums that can be compared with account balances.
 * The constructor makes a copy of both tables and then connects the logger to it; the destructor
 * drops the copy. A mark holds the highest `id` of each table, and a pair of marks becomes the id
 * range by which rows are selected. Logged merges the filtered sums of the opened players with
 * those of the named holdings, and ExpectLoggedAsMoved sets them against the balances.
 */
#include "harness/money_records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "Common/Tracer.h"
#include "support/db_config.h"
#include "support/service_endpoints.h"

namespace roomtest {
namespace {

constexpr char kLogDatabase[] = "vantor_app_log";

// A comma-separated list of `values`, -1 first so that it is never empty.
std::string ListOf(const std::set<int>& values) {
  std::string list = "-1";
  for (int value : values) list += "," + std::to_string(value);
  return list;
}

}  // namespace

MoneyRecords::Reading MoneyRecords::Reading::PokerTables(int creator) {
  return Reading{{Tracer::emGameWin}, {creator}, {}};
}

// With no table results and no insurers named, result rows count as account changes and insurance
// rows are left out.
MoneyRecords::Reading MoneyRecords::Reading::HundredPools() {
  return Reading{{},
                 {},
                 {{"jackpot", {0, {Tracer::emHundredPriChnage}}},
                  {"reservoir", {0, {Tracer::emHundredStoChange}}}}};
}

MoneyRecords::MoneyRecords(MoneyFaults* money, Reading reading)
    : money_(money),
      reading_(std::move(reading)),
      database_("vantor_app_log_" + std::to_string(getpid())) {
  // The records of tests side by side never mix: the same players may be opened in each.
  const std::string db = "`" + database_ + "`";
  testsupport::ServiceEndpoints endpoints;
  if (!testsupport::ServiceEndpoints::Load(&endpoints, &error_) ||
      !admin_.Connect(testsupport::GameDbConfig(endpoints), &error_)) {
    return;
  }
  // The database must exist before its tables, and the tables before the logger connects. LIKE
  // copies the columns and indexes but no rows.
  error_ = admin_.Run("CREATE DATABASE IF NOT EXISTS " + db + "; CREATE TABLE IF NOT EXISTS " + db +
                      ".`gold_log` LIKE `" + kLogDatabase +
                      "`.`gold_log`; CREATE TABLE IF "
                      "NOT EXISTS " +
                      db + ".`card_log` LIKE `" + kLogDatabase + "`.`card_log`");
  if (error_.empty() && logger_.Connect(&error_, database_)) logger_.RunNamedIn(kLogDatabase);
}

// The body runs before the members are destroyed, so admin_ still exists; IF EXISTS covers a
// constructor that returned before creating the copy.
MoneyRecords::~MoneyRecords() { admin_.Run("DROP DATABASE IF EXISTS `" + database_ + "`"); }

MoneyRecords::Mark MoneyRecords::Now() {
  const std::string db = "`" + database_ + "`.";
  Mark mark;
  // MAX is NULL on an empty table; 0 lies below the first id, so a span starting there takes in
  // the first row.
  mark.funds =
      std::atoll(admin_.Scalar("SELECT IFNULL(MAX(`id`), 0) FROM " + db + "`gold_log`").c_str());
  mark.cards =
      std::atoll(admin_.Scalar("SELECT IFNULL(MAX(`id`), 0) FROM " + db + "`card_log`").c_str());
  return mark;
}

std::map<int, fund_type> MoneyRecords::Sums(const std::string& table,
                                            const std::vector<Span>& spans, bool funds) {
  std::string mids;
  for (const auto& [mid, account] : money_->opened()) {
    mids += (mids.empty() ? "" : ",") + std::to_string(mid);
  }
  const std::string within = Within(spans, funds);
  std::map<int, fund_type> sums;
  // Either one being empty would leave `IN ()` or `()` in the statement. Logged reads the empty
  // map as 0 for the opened players.
  if (mids.empty() || within.empty()) return sums;
  // A row must pass all three tests to count. With insurers {4001}, an insurance row of 4001 is
  // summed and one of 4002 is not; an emRecordCost row of 5 is summed and one of -5 is not.
  const std::string accounts =
      "`type` NOT IN (" + ListOf(reading_.table_results) +
      ") AND NOT (`type` = " + std::to_string(Tracer::emRecordCost) +
      " AND `change` < 0) AND NOT (`type` = " + std::to_string(Tracer::emInsurance) +
      " AND `mid` NOT IN (" + ListOf(reading_.insurers) + "))";
  // The result comes back as one string of pairs, such as "4001 -20 4002 20", which the loop below
  // reads two at a time. Players without a matching row are absent from it.
  const std::string text = admin_.Scalar(
      "SELECT IFNULL(GROUP_CONCAT(CONCAT(`mid`, ' ', `sum`) SEPARATOR ' '), '') FROM (SELECT "
      "`mid`, SUM(`change`) AS `sum` FROM `" +
      database_ + "`.`" + table + "` WHERE `mid` IN (" + mids + ") AND (" + within + ") AND " +
      accounts + " GROUP BY `mid`) AS `rows`");
  std::istringstream in(text);
  int mid = 0;
  double sum = 0;
  while (in >> mid >> sum) sums[mid] = fund_type(sum);
  return sums;
}

std::string MoneyRecords::Within(const std::vector<Span>& spans, bool funds) {
  std::string within;
  // A span excludes its start and includes its end: marks 10 and 14 select ids 11 to 14, and equal
  // marks select none. The ranges are joined with OR, so a row lying in two spans is still summed
  // once. No spans give "", which callers must check before building a statement.
  for (const auto& [from, to] : spans) {
    const long long after = funds ? from.funds : from.cards;
    const long long upto = funds ? to.funds : to.cards;
    within += std::string(within.empty() ? "" : " OR ") + "(`id` > " + std::to_string(after) +
              " AND `id` <= " + std::to_string(upto) + ")";
  }
  return within;
}

fund_type MoneyRecords::HoldingSum(const Holding& holding, const std::vector<Span>& spans) {
  const std::string within = Within(spans, true);
  if (within.empty()) return 0;
  return fund_type(std::stod(admin_.Scalar(
      "SELECT IFNULL(SUM(`change`), 0) FROM `" + database_ + "`.`gold_log` WHERE `mid` = " +
      std::to_string(holding.mid) + " AND `type` IN (" + ListOf(holding.occasions) + ") AND (" +
      within + ")")));
}

std::string MoneyRecords::Rows(const std::string& table, const std::vector<Span>& spans,
                               const std::string& where) {
  const std::string within = Within(spans, table == "gold_log");
  if (within.empty()) return "";
  // The parentheses around `where` keep an OR in it from reaching rows outside the spans. The
  // filter of reading_ is not applied here, so results at the table are listed too.
  return admin_.Scalar(
      "SELECT IFNULL(GROUP_CONCAT(CONCAT('mid ', `mid`, ' type ', `type`, ' change ', `change`) "
      "ORDER BY `id` SEPARATOR '\\n'), '') FROM `" +
      database_ + "`.`" + table + "` WHERE (" + within + ") AND (" + where + ")");
}

std::string MoneyRecords::FundRows(const std::vector<Span>& spans, const std::string& where) {
  return Rows("gold_log", spans, where);
}

std::string MoneyRecords::CardRows(const std::vector<Span>& spans, const std::string& where) {
  return Rows("card_log", spans, where);
}

std::map<std::string, fund_type> MoneyRecords::Logged(const std::vector<Span>& spans) {
  const std::map<int, fund_type> funds = Sums("gold_log", spans, true);
  const std::map<int, fund_type> cards = Sums("card_log", spans, false);
  std::map<std::string, fund_type> logged;
  for (const auto& [mid, account] : money_->opened()) {
    const auto fund = funds.find(mid);
    const auto card = cards.find(mid);
    // Both keys are written even for a player without rows, because ExpectLoggedAsMoved looks them
    // up with at().
    logged["fund " + std::to_string(mid)] = fund == funds.end() ? fund_type(0) : fund->second;
    logged["cards " + std::to_string(mid)] = card == cards.end() ? fund_type(0) : card->second;
  }
  for (const auto& [name, holding] : reading_.holdings) {
    logged["fund " + name] = HoldingSum(holding, spans);
  }
  return logged;
}

void MoneyRecords::ExpectLoggedAsMoved(const Mark& from,
                                       const std::map<int, MoneyFaults::Account>& before,
                                       const std::map<std::string, fund_type>& holdings_moved) {
  const Mark to = Now();
  const std::map<std::string, fund_type> logged = Logged({{from, to}});
  // A count read, or a change of nothing, moved nobody's room cards.
  EXPECT_EQ("", CardRows({{from, to}}, "`change` = 0")) << "room-card records of no change";
  for (const auto& [mid, account] : money_->Accounts()) {
    const auto began = before.find(mid);
    // An account missing from `before` was opened later, so it is measured from its opening
    // balance.
    const MoneyFaults::Account then =
        began != before.end() ? began->second : money_->opened().at(mid);
    // Signed as the rows are: a fund that went from 100 to 80 needs rows adding up to -20.
    const std::map<std::string, fund_type> moved = {
        {"fund " + std::to_string(mid), account.fund - then.fund},
        {"cards " + std::to_string(mid), fund_type(account.gold - then.gold)}};
    for (const auto& [name, amount] : moved) {
      EXPECT_EQ(amount, logged.at(name))
          << name << ": the records sent since the mark against what it moved\n"
          << Failures();
    }
  }
  for (const auto& [name, amount] : holdings_moved) {
    const auto recorded = logged.find("fund " + name);
    if (recorded == logged.end()) continue;
    EXPECT_EQ(amount, recorded->second)
        << "fund " << name << ": the records sent since the mark against what it moved\n"
        << Failures();
  }
}

}  // namespace roomtest
