#pragma once
// The players' money in the real services for a room test, as the server keeps it: the club
// funds in the game database through the data layer, the fund records in the services' Redis
// under a server id of this process (so that parallel runs keep apart), the real account store
// installed, the record worker running on the test's loop, and the stand-in logger running
// every record against the application log database.
//
//   RealAccounts accounts_;                      // in a RoomFixture test
//   if (!accounts_.Start(io_, real_store_, &error)) VANTOR_SERVICE_UNAVAILABLE(error);
//   ... the room plays ...
//   RecordWorker::Get().Drain();  accounts_.logger().Statements() ...

#include <boost/asio/io_service.hpp>
#include <string>

#include "harness/sql_capture.h"
#include "src/money/AccountStore.h"

class CRedisWrapper;

namespace roomtest {

class RealAccounts {
 public:
  RealAccounts() = default;
  // Stops the worker, gives the server id back, and puts the process's Redis wrapper back as
  // Start found it, the one laid there going (the room fixture puts its ledger back as the
  // account store).
  ~RealAccounts();
  RealAccounts(const RealAccounts&) = delete;
  RealAccounts& operator=(const RealAccounts&) = delete;

  // Connects all of it (a Redis wrapper of its own laid over the process's, which is set aside)
  // and installs `real_store` (not owned); false with the reason in *error when the services
  // are not reachable.
  bool Start(boost::asio::io_service& loop, AccountStore* real_store, std::string* error);

  SqlCapture& logger() { return logger_; }

 private:
  SqlCapture logger_;
  bool started_ = false;
  int server_id_ = 0;
  CRedisWrapper* previous_redis_ = nullptr;  // the process's wrapper, owned while set aside
};

}  // namespace roomtest
