#pragma once
// The logger service for room tests: every record the rooms hand to the Tracer is executed
// against the real schema of the private MariaDB, as the logger service would, and kept with
// its outcome; the analytics events the logger also takes are let through. Installs itself as
// the Tracer's sender for its lifetime.

#include <string>
#include <vector>

#include "tools/mariadb_runner.h"

class RoomClock;

namespace roomtest {

class SqlCapture {
 public:
  struct Record {
    std::string sql;
    std::string error;  // the server's error text; empty when the statement ran
  };

  SqlCapture();
  ~SqlCapture();
  SqlCapture(const SqlCapture&) = delete;
  SqlCapture& operator=(const SqlCapture&) = delete;

  // Connects to the services' MariaDB with `database` as the default database of the records
  // (empty: the game database of the endpoints); false with the reason in *error.
  bool Connect(std::string* error, const std::string& database = "");

  // Runs each record as at `clock`'s wall time, so that the times the database gives its rows
  // (a hand's log time) follow the rooms' clock, as they do when the logger keeps the rooms'
  // time; nullptr (the default): the database's own time. `clock` outlives the capture.
  void StampWith(const RoomClock* clock) { clock_ = clock; }

  // Runs the records that name database `log_database` in the default database instead: a
  // test's own copy of the log tables.
  void RunNamedIn(const std::string& log_database) { named_ = "`" + log_database + "`."; }

  const std::vector<Record>& records() const { return records_; }
  // The statements of the records, in the order they were sent.
  std::vector<std::string> Statements() const;
  // The records that failed as "error | statement", one entry each; empty when every record ran.
  std::vector<std::string> Errors() const;
  // The same failures, one line each.
  std::string Failures() const;

 private:
  // Runs the record `sql` and keeps it with its outcome.
  void Take(std::string sql, std::string error);

  standin::MariaDbRunner runner_;
  bool connected_ = false;
  const RoomClock* clock_ = nullptr;
  long long stamped_ = -1;  // the time the connection was last set to
  std::vector<Record> records_;
  SqlCapture* previous_;  // the one that took the records before this one, and takes them too
  std::string named_;     // "`database`." dropped from the records
};

}  // namespace roomtest
