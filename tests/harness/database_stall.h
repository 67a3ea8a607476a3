#pragma once
// The database stalls across a moment of a money statement's life: on the pausable server of
// the money fixture (MoneyFaults(MoneyFaults::kPausable)) it is paused just before a path's
// money statement goes, so that the real client gives the statement up after its read
// time-out, and resumed once the moment is over; the statement then runs on the server, its
// client gone, and so does whatever else was sent meanwhile.
//
//   DatabaseStall stall(&money, Stall::kLookUp);  // paused at the path's next money change
//   ... the path: its statement and the look-up of its lost answer meet the paused server ...
//   stall.PathDone();                             // resumed by now
//   MoneyFaults::RetryRounds();                   ... then the accounts ...
//
// The pause begins as the account store is asked for the path's first change of a fund or a
// gold count (a store laid over the installed one passes everything on and watches for it, so
// that what the path reads before goes through), or at once for a change made beside the store
// (the pools'). The moment's end is told by the lines the money layer logs (a change's answer
// lost, its look-up failed): the path itself runs as it is.

#include <glog/logging.h>

#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "harness/money_faults.h"
#include "src/money/AccountStore.h"

namespace roomtest {

// How long the database stays paused, from the path's money statement on.
enum class Stall {
  kStatement,  // until the client gave the statement up, before it looks the change up
  kLookUp,     // until the look-up too was given up: the change is left to the money retry
  kRetry,      // until the money retry's first round met it as well
};

constexpr Stall kStalls[] = {Stall::kStatement, Stall::kLookUp, Stall::kRetry};

// A sentence for traces, and a name fit for a test's ("LookUp").
const char* Describe(Stall stall);
std::string TestNameOf(Stall stall);
void PrintTo(Stall stall, std::ostream* out);

class DatabaseStall : public google::LogSink {
 public:
  // Where the pause begins: just before the next change through the account store, or now.
  enum class From { kNextChange, kNow };
  // Pauses `money`'s server (the pausable one; not owned, it must outlive this) from `from`.
  DatabaseStall(MoneyFaults* money, Stall moment, From from = From::kNextChange);
  // Resumes the server, and stops watching.
  ~DatabaseStall() override;
  DatabaseStall(const DatabaseStall&) = delete;
  DatabaseStall& operator=(const DatabaseStall&) = delete;

  // The path is over (on the event loop, where the retry runs): the retry's first round meets
  // the paused server when the moment says so, and the server is resumed. Whether the path's
  // money statement met the pause (its answer was lost).
  bool PathDone();

  void send(google::LogSeverity severity, const char* full_filename, const char* base_filename,
            int line, const struct ::tm* tm_time, const char* message, size_t message_len) override;

 private:
  class Watch;
  // The pause begins (once), the installed store put back.
  void Begin();
  void Resume();  // under mu_

  MoneyFaults* money_;
  const Stall moment_;
  std::unique_ptr<Watch> watch_;
  AccountStore* store_ = nullptr;  // the store the watch was laid over
  std::mutex mu_;
  bool begun_ = false;
  bool lost_ = false;  // the statement's answer was lost
  bool resumed_ = false;
};

}  // namespace roomtest
