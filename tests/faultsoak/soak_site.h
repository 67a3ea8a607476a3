#pragma once
// The world of one fault-soak trial: a Redis of its own that keeps its data (so that it can be
// paused or made to refuse writes without touching anyone else's), a MariaDB server of its own
// with the game schema (so that the hundred room's pools and settings, the lottery's, the
// official club, the robot schedule and the logs are the trial's alone, whatever other tests do
// meanwhile) behind a relay (so that one statement can lose or stall its answer), the stand-in
// gateway and logger listed in that Redis, a club whose members hold club fund and room cards,
// and the real game server program serving behind all of it.

#include <memory>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "e2esupport/server_process.h"
#include "e2esupport/server_site.h"
#include "support/mysql_relay.h"
#include "support/private_mariadb.h"
#include "support/private_redis_server.h"
#include "support/service_endpoints.h"

namespace faultsoak {

// The play types of the soak.
constexpr int kHoldem = 23;
constexpr int kOmaha = 24;
constexpr int kHundred = 26;
constexpr int kLottery = 27;

// Everything of the trial's club that counts as money, read from the stores themselves.
struct Money {
  std::vector<decimal_double> funds;  // club fund of each member, in member order
  std::vector<long> cards;            // room cards of each member
  std::vector<std::string> records;   // the Redis records of table money ("PLAYINY_FUND:...")
  int unpaid_credits = 0;             // rows of credits owed that no change has paid
  decimal_double pools;               // the hundred room's jackpot and reservoir
  // What rightly left the members and the pools, as booked: service fees of the hundred room
  // and the lottery and the results of their system bankers (negative when they lost), and at
  // hold'em and Omaha the fees that table creators paid on their own wins, which nobody is
  // credited, and the system's insurance balance of every room (premiums it kept less outs it
  // paid when it insured a round instead of the creator).
  decimal_double left;

  decimal_double FundTotal() const;
  long CardTotal() const;
  // The funds, the pools and what left them: the same before and after a session.
  decimal_double Whole() const { return FundTotal() + pools + left; }
};

class SoakSite {
 public:
  static constexpr int kMembers = 6;
  static constexpr double kFund = 1000;
  static constexpr int kCards = 10;
  static constexpr int kLeagueFee = 5;
  static constexpr int kPool = 1000;  // the hundred room's jackpot and reservoir, each

  SoakSite();
  ~SoakSite();  // stops the server program; the databases and Redis go with the trial
  SoakSite(const SoakSite&) = delete;
  SoakSite& operator=(const SoakSite&) = delete;

  // Starts the trial's MariaDB and Redis, the relay and the site and writes the club, its
  // members and a game_servers row of `play_type`; for the hundred room its pools and banker
  // settings, for the lottery the official club (the trial's own), short betting windows and
  // bankers who keep the bank one round (so that a member may take it from the system banker's
  // first). False with the reason in *error.
  bool Open(int play_type, std::string* error);

  // Starts a server program (through the relay when `through_relay`, else straight to MariaDB)
  // with league fees of kLeagueFee cards and waits (30 s at most) until it registered, which it
  // does once its start-up refund is done. False with the reason in *error.
  bool StartServer(bool through_relay, std::string* error);
  // SIGTERM, then SIGKILL when the program has not exited after `patience_s` seconds; the exit
  // code (128 + signal for a signal).
  int StopServer(int patience_s);
  e2e::ServerProcess* server() { return server_.get(); }
  // The log of every server program this trial ran, oldest first.
  std::string ServerLogs() const;

  int club() const { return club_; }
  int member(int index) const { return first_mid_ + index; }
  int sid() const { return sid_; }
  e2e::ServerSite& site() { return site_; }
  standin::StandInGateway& gateway() { return site_.gateway(); }
  testsupport::MySqlRelay& relay() { return *relay_; }
  testsupport::PrivateRedisServer& redis() { return redis_; }

  // The money of the club now.
  Money Count();
  // Gives member `mid` a club fund of `fund` (before the session).
  void SetFund(int mid, double fund);
  // The members whose fees on their own wins at hold'em and Omaha leave the club: the
  // creators of the tables.
  void SetTableCreators(const std::vector<int>& creators) { creators_ = creators; }
  // Each member's club fund as the logger last booked it (the `after_gold` of his newest
  // gold_log row of the club), in member order; "" for a member with no row. Every booked
  // change names the fund it left, the notes of a hand's result and fee too.
  std::vector<std::string> LastBookedFunds();
  // Each member's room cards as last booked (`after_card` of his newest card_log row).
  std::vector<std::string> LastBookedCards();

 private:
  // The sum of the club's booked changes (gold_log) that meet the SQL `condition`.
  decimal_double Booked(const std::string& condition);
  // The system's insurance balance over the club's rooms, as the latest summary of each room in
  // the play log (`room_log`) tells it to an operator.
  decimal_double SystemInsurance();
  std::string Scalar(const std::string& sql) { return site_.Scalar(sql); }

  testsupport::ServiceEndpoints ep_;  // the trial's MariaDB and Redis, once opened
  int sid_;
  int club_;
  int first_mid_;
  int play_type_ = kHoldem;
  std::vector<int> creators_;
  testsupport::PrivateMariaDb mariadb_;
  testsupport::PrivateRedisServer redis_{"", true};
  std::unique_ptr<testsupport::MySqlRelay> relay_;
  e2e::ServerSite site_;
  std::unique_ptr<e2e::ServerProcess> server_;
  std::string old_logs_;
};

}  // namespace faultsoak
