#pragma once
// A MariaDB server of a test's own, holding the game schema (every file of sql/, as
// scripts/services loads it), on a port leased for its life, in a temporary directory: the test
// may pause it as a stalled server would be (SIGSTOP: connections stay open, nothing is read or
// answered, a statement sent before the pause runs only once it is resumed, whoever still waits
// for it), kill it as a crash would and start it again on the same data. Never the shared server
// other tests use.
//
//   testsupport::PrivateMariaDb db;
//   ASSERT_TRUE(db.Start(&error)) << error;
//   ... connect the code under test to db.endpoints() ...
//   db.Pause();    // the code under test sends a statement: its client gives it up
//   db.Resume();   // the statement runs now, its client gone
//
// The first server of a schema on a machine takes seconds to make (a data directory with the
// schema loaded, kept in the temporary directory for every later one); later ones start from a
// copy of it in well under a second. A test program shares one server between its tests where it
// can.

#include <sys/types.h>

#include <string>

#include "support/port_lease.h"
#include "support/service_endpoints.h"
#include "support/temp_dir.h"

namespace testsupport {

class PrivateMariaDb {
 public:
  PrivateMariaDb() = default;
  ~PrivateMariaDb();  // kills the server (a paused one too); the data goes with the directory
  PrivateMariaDb(const PrivateMariaDb&) = delete;
  PrivateMariaDb& operator=(const PrivateMariaDb&) = delete;

  // Starts the server and waits until it answers; the first start makes the data directory,
  // the services' user and the game database with the schema of sql/. False with the reason in
  // *error.
  bool Start(std::string* error);
  // Kills the server (as a crash would: what it committed stays) and waits for it to end.
  void Stop();
  // Freezes and thaws the server. Pause returns once the process is stopped.
  void Pause();
  void Resume();
  bool paused() const { return paused_; }

  // Where the code under test connects: the services' user and password on this server's port,
  // the game database; the Redis fields are left empty.
  const ServiceEndpoints& endpoints() const { return endpoints_; }
  int port() const { return lease_.port(); }

  // Runs `sql` (several statements allowed) as the server's administrator in the game
  // database, through the mariadb client (so DELIMITER works); "" or what the client said. Not
  // while paused.
  std::string Sql(const std::string& sql);

 private:
  // Copies the data directory of the schema (made first when no test has made it yet), then
  // starts the server on it.
  bool Initialise(std::string* error);
  // The data directory every server of this schema starts from.
  static std::string TemplateDir();
  // Makes it: a new data directory, the user and the database, sql/ loaded, shut down cleanly.
  bool MakeTemplate(const std::string& made, std::string* error);
  // Starts mariadbd on data directory `data` and waits until it answers.
  bool Launch(const std::string& data, std::string* error);
  // Runs the mariadb client as root over the socket with `input`; "" or its output.
  std::string Client(const std::string& database, const std::string& input_file);
  // The server process's state as /proc tells it ('T': stopped), '?' when unknown.
  char State() const;

  TempDir dir_;
  PortLease lease_;
  ServiceEndpoints endpoints_;
  pid_t pid_ = -1;
  bool initialised_ = false;
  bool paused_ = false;
};

}  // namespace testsupport
