#pragma once
// The one fault of a soak trial: which component fails, how, and at which moment of the
// session, all drawn from the trial's seed; and the hand that strikes it at that moment and
// takes it away again before the server is started anew.

#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace faultsoak {

class SoakSite;

enum class FaultKind {
  kLostAnswer,    // MariaDB runs a statement to its end and its answer never arrives
  kStalledAnswer, // MariaDB runs it and answers only after the client's read time-out
  kRedisPaused,   // Redis holds every write past the server's reply time-out (CLIENT PAUSE)
  kRedisRefuses,  // Redis refuses every write that takes memory (OOM) for a while
  kKill,          // SIGKILL
  kTerm,          // SIGTERM: the orderly stop
  // As kRedisPaused and kRedisRefuses, lasting into the restart: the server is stopped and
  // started again while Redis still holds or refuses writes, so that the start-up refund meets
  // them too.
  kRedisPausedIntoRestart,
  kRedisRefusesIntoRestart,
};

struct Fault {
  FaultKind kind = FaultKind::kKill;
  double at_s = 0;     // seconds into the session
  std::string marker;  // the statement it hits: the first one from then on containing this
  int ms = 0;          // how long Redis holds writes, or refuses them

  std::string Describe() const;
};

// The fault of a session of `session_s` seconds, of the kind `kind` when one is given (its
// moment and target are drawn all the same). A fault that lasts into the restart comes late
// enough in the session to outlast it.
Fault DrawFault(std::mt19937& rng, double session_s, std::optional<FaultKind> kind);

// Whether a fault of `kind` lasts into the restart.
bool LastsIntoRestart(FaultKind kind);

// Its calls may come from different threads.
class FaultHand {
 public:
  explicit FaultHand(SoakSite& site) : site_(site) {}

  // Strikes `fault` now. A Redis refusal is taken back by Lift or once it has lasted its time
  // (checked by Tick).
  void Strike(const Fault& fault);
  // Ends a refusal that has lasted its time.
  void Tick();
  // Takes back whatever still fails, so that the server can be started anew: ends a refusal,
  // waits until Redis holds writes no longer, disarms a statement fault that never hit. A Redis
  // fault that lasts into the restart is left as it is, for Outlast.
  void Lift();
  // Waits until a Redis fault that lasted into the restart has had its time, and ends it.
  void Outlast();
  // Whether the fault reached the server: a statement hit, Redis took the setting, a signal
  // was sent to a running server.
  bool Landed() const;

 private:
  bool LandedLocked() const;
  // Ends a Redis fault: a pause once it has had its time, a refusal now or, with `full_time`,
  // once it has had its time.
  void EndRedisFault(bool full_time);

  SoakSite& site_;
  mutable std::mutex mutex_;  // Strike comes from a thread of its own
  Fault fault_;
  bool struck_ = false;
  bool landed_ = false;
  bool refusing_ = false;
  double ends_ = 0;  // steady-clock seconds: when Redis holds or refuses writes no longer
};

}  // namespace faultsoak
