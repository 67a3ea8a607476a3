/*
 * Builds the private world of a soak trial, runs the game server in it and reads the money back
 * from the stores. Open starts the databases, the relay and the site and seeds the club; it has to
 * succeed before StartServer, which takes its endpoints and relay from there. StartServer can be
 * called again after StopServer for the restart, and the earlier program's log then moves to
 * `old_logs_`. The money queries go through `site_`, which was opened on MariaDB's direct address,
 * so a statement fault on the relay does not touch them.
 */
#include "faultsoak/soak_site.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Common/RedisClient.h"
#include "Common/game_client.pb.h"
#include "Common/Tracer.h"

namespace faultsoak {

namespace {

std::string Id(int id) { return std::to_string(id); }

// A number read from the database; when the query gave nothing, an amount that no check takes
// for a right one.
double Number(const std::string& text) { return text.empty() ? -1e9 : std::stod(text); }

// The bytes of MariaDB's HEX() text.
std::string FromHex(const std::string& hex) {
  // Two hex digits make one byte, so "4A6F" gives 0x4A and 0x6F; the bound `i + 1` leaves out a
  // lone last digit.
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// A file that cannot be opened gives "", not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

decimal_double Money::FundTotal() const {
  decimal_double total;
  for (const decimal_double& fund : funds) total += fund;
  return total;
}

long Money::CardTotal() const {
  long total = 0;
  for (long count : cards) total += count;
  return total;
}

SoakSite::SoakSite()
    : sid_(e2e::ServerSite::OwnServerId()), club_(7100000), first_mid_(710000000) {}

// This body runs before the members are destroyed, so the server program still has its MariaDB,
// Redis and relay while it stops.
SoakSite::~SoakSite() {
  if (server_ != nullptr) StopServer(10);
}

bool SoakSite::Open(int play_type, std::string* error) {
  if (!mariadb_.Start(error) || !redis_.Start(error)) return false;
  ep_ = mariadb_.endpoints();
  ep_.redis_host = "127.0.0.1";
  ep_.redis_port = redis_.port();
  ep_.redis_password = "";
  // `ep_` keeps the direct address; StartServer puts the relay's port into a copy when the server
  // is to go through it.
  relay_ = std::make_unique<testsupport::MySqlRelay>(ep_.mysql_host, ep_.mysql_port);
  if (!relay_->Start(error) || !site_.Open(ep_, error)) return false;
  play_type_ = play_type;
  // `sql` gathers what the calls return, which is error text: "" from all of them means that the
  // whole seeding worked, and anything else ends up in *error.
  std::string sql = play_type == kHundred   ? site_.AddServer(sid_, play_type, 2, 100, 8)
                    : play_type == kLottery ? site_.AddServer(sid_, play_type, 0, 0, 0)
                                            : site_.AddServer(sid_, play_type, 4, 9, 9);
  sql += site_.Sql("REPLACE INTO `club` (`club_id`, `club_name`, `creater_mid`, "
                   "`allow_other_create`, `club_stat`, `club_type`) VALUES (" +
                   Id(club_) + ", 'soak', " + Id(member(0)) + ", 1, " +
                   (play_type == kLottery ? "1, 1" : "0, 0") + ");");
  if (play_type == kHundred) {
    // A system banker's profit goes wholly into the pools, and its loss comes from the
    // reservoir; a member with 300 may bank two rounds.
    sql += site_.Sql("REPLACE INTO `texas_100_game_config` (`type`, `jackpot`, `reservoir`, "
                     "`into_jackpot`, `into_reservoir`, `into_return_agent`, `banker_num`, "
                     "`banker_up_min`, `banker_down_max`, `bet_max`) VALUES (0, " +
                     Id(kPool) + ", " + Id(kPool) + ", 40, 60, 0, 2, 300, 50, 100);");
  }
  if (play_type == kLottery) {
    sql += site_.Sql("UPDATE `lottery_game_config` SET `interval` = 3, `dealer_max_game` = 1, "
                     "`up_dealer_gold` = 300, `down_dealer_gold` = 50;");
  }
  // Member 0, named above as the club's creator, gets position 1 and the others 0. Together they
  // start with 6 * 1000 = 6000 of club fund and 60 room cards.
  for (int i = 0; i < kMembers; ++i) {
    sql += site_.Sql("REPLACE INTO `user` (`Id`, `Nike`, `NumsCard2`) VALUES (" + Id(member(i)) +
                     ", 'soak" + Id(i) + "', " + Id(kCards) + ");");
    sql += site_.Sql("INSERT INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) "
                     "VALUES (" + Id(club_) + ", " + Id(member(i)) + ", " + (i == 0 ? "1" : "0") +
                     ", " + Id(static_cast<int>(kFund)) + ");");
  }
  *error = sql;
  return sql.empty();
}

bool SoakSite::StartServer(bool through_relay, std::string* error) {
  // The old program's log has to be saved before `server_` is replaced below, which destroys that
  // object.
  if (server_ != nullptr) old_logs_ += server_->Log();
  testsupport::ServiceEndpoints ep = ep_;
  if (through_relay) {
    ep.mysql_host = "127.0.0.1";
    ep.mysql_port = relay_->port();
  }
  server_ = std::make_unique<e2e::ServerProcess>(ep, sid_, e2e::GameServer(),
                                                 play_type_ == kLottery ? 1 : 0);
  const std::string cfg = server_->dir().File("cfg.xml");
  std::string text = ReadFile(cfg);
  // The fee has to be in cfg.xml before Start. The text league_cost="0" must occur there, since
  // `replace` throws std::out_of_range when `find` gives npos.
  const std::string no_fee = "league_cost=\"0\"";
  text.replace(text.find(no_fee), no_fee.size(), "league_cost=\"" + Id(kLeagueFee) + "\"");
  server_->dir().Write("cfg.xml", text);
  // The gateway still lists the registrations of earlier programs, so a restart that finds one has
  // to wait for a second; otherwise the old entry would pass for the new server's.
  const size_t before = gateway().Registrations().size();
  if (!server_->Start()) {
    *error = "the server program does not start";
    return false;
  }
  if (!gateway().WaitFor([&] { return gateway().Registrations().size() > before; },
                         std::chrono::seconds(30))) {
    *error = "the server did not register";
    return false;
  }
  return true;
}

int SoakSite::StopServer(int patience_s) {
  if (server_ == nullptr) return -1;
  // A wait of 0 ms only looks: a program that has already exited, say by a kill fault, gives its
  // code without another signal. -1 means still running, or above, that there was no server.
  int code = server_->WaitExit(std::chrono::milliseconds(0));
  if (code != -1) return code;
  server_->Signal(SIGTERM);
  code = server_->WaitExit(std::chrono::seconds(patience_s));
  if (code != -1) return code;
  // SIGKILL cannot be caught, but the exit still has to be collected, so the call may last
  // `patience_s` + 10 seconds.
  server_->Signal(SIGKILL);
  return server_->WaitExit(std::chrono::seconds(10));
}

std::string SoakSite::ServerLogs() const {
  return old_logs_ + (server_ != nullptr ? server_->Log() : std::string());
}

Money SoakSite::Count() {
  Money money;
  for (int i = 0; i < kMembers; ++i) {
    money.funds.push_back(Number(
        Scalar("SELECT `club_fund` FROM `club_members` WHERE `club_id` = " + Id(club_) +
               " AND `mid` = " + Id(member(i)) + ";")));
    money.cards.push_back(static_cast<long>(
        Number(Scalar("SELECT `NumsCard2` FROM `user` WHERE `Id` = " + Id(member(i)) + ";"))));
  }
  const redis::Reply keys = site_.redis().Call({"KEYS", "PLAYINY_FUND:*"});
  for (const redis::Reply& key : keys.AsArray()) {
    money.records.push_back(key.AsString());
  }
  // A failed query shows as -1000000000 here, which still fits an int and cannot pass for a count.
  money.unpaid_credits = static_cast<int>(Number(Scalar(
      "SELECT COUNT(*) FROM `owed_credits` WHERE `paid` = 0 AND `server_id` = " + Id(sid_) + ";")));
  if (play_type_ == kHundred) {
    money.pools = Number(Scalar(
        "SELECT `jackpot` + `reservoir` FROM `texas_100_game_config` WHERE `type` = 0;"));
    // Bookings carry the sign of the change, so a cost booked as -4 adds 4 to what left, while a
    // system banker's loss lowers it.
    money.left = Booked("`type` = " + Id(Tracer::emHundredSysGain)) -
                 Booked("`type` = " + Id(Tracer::emRecordCost));
  }
  if (play_type_ == kHoldem || play_type_ == kOmaha) money.left += SystemInsurance();
  for (int creator : creators_) {
    money.left += Number(Scalar(
        "SELECT COALESCE(SUM(`fuwu_cost`), 0) FROM `vantor_app_log`.`record_log` WHERE "
        "`club_id` = " + Id(club_) + " AND `mid` = " + Id(creator) + ";"));
  }
  if (play_type_ == kLottery) {
    money.left = Booked("`type` = " + Id(Tracer::emLotterySysGain) + " AND `mid` = 0") -
                 Booked("`type` = " + Id(Tracer::emRecordCost));
  }
  return money;
}

void SoakSite::SetFund(int mid, double fund) {
  site_.Sql("UPDATE `club_members` SET `club_fund` = " + decimal_double(fund).str(1) +
            " WHERE `club_id` = " + Id(club_) + " AND `mid` = " + Id(mid) + ";");
}

// COALESCE makes a sum over no rows 0, so an empty answer means a failed query and becomes
// Number's impossible amount.
decimal_double SoakSite::Booked(const std::string& condition) {
  return Number(Scalar("SELECT COALESCE(SUM(`change`), 0) FROM `vantor_app_log`.`gold_log` WHERE "
                       "`club_id` = " + Id(club_) + " AND " + condition + ";"));
}

decimal_double SoakSite::SystemInsurance() {
  decimal_double balance;
  // Reads one row per query until an offset lies past the end; the ORDER BY keeps the offsets on
  // the same sequence from query to query.
  for (int row = 0;; ++row) {
    // "x" and the summary's bytes in hex, "" past the last row.
    const std::string hex = Scalar(
        "SELECT CONCAT('x', HEX(`data`)) FROM `vantor_play_log`.`room_log` WHERE `club_id` = " +
        Id(club_) + " ORDER BY `desk_guid` LIMIT 1 OFFSET " + Id(row) + ";");
    // Thanks to the "x", a room with empty `data` gives "x" and is passed over rather than ending
    // the loop early.
    if (hex.empty()) return balance;
    proto::CProtoRspHistoryRecord_CProtoCellData summary;
    // Rooms whose summary does not parse or names no `xitong_pay` add nothing; values of "30" and
    // "-12" make a balance of 18.
    if (summary.ParsePartialFromString(FromHex(hex.substr(1))) && !summary.xitong_pay().empty()) {
      balance += decimal_double(std::stod(summary.xitong_pay()));
    }
  }
}

std::vector<std::string> SoakSite::LastBookedFunds() {
  std::vector<std::string> booked;
  for (int i = 0; i < kMembers; ++i) {
    booked.push_back(Scalar("SELECT `after_gold` FROM `vantor_app_log`.`gold_log` WHERE "
                            "`club_id` = " + Id(club_) + " AND `mid` = " + Id(member(i)) +
                            " ORDER BY `id` DESC LIMIT 1;"));
  }
  return booked;
}

std::vector<std::string> SoakSite::LastBookedCards() {
  std::vector<std::string> booked;
  for (int i = 0; i < kMembers; ++i) {
    // Unlike the fund query this has no club condition, because room cards belong to the user's
    // own row and not to a club membership.
    booked.push_back(Scalar("SELECT `after_card` FROM `vantor_app_log`.`card_log` WHERE `mid` = " +
                            Id(member(i)) + " ORDER BY `id` DESC LIMIT 1;"));
  }
  return booked;
}

}  // namespace faultsoak
