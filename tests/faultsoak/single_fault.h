#pragma once
// The one fault of a soak trial: which component fails, how, and at which moment of the
// session, all drawn from the trial's seed; and the hand that strikes it at that moment and
// takes it away again before the server is started anew.

#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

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

// A moment of all-in insurance as the clients see it, which a fault may be aimed at.
enum class InsuranceMoment {
  kOffer,     // a leader is offered insurance (the players answer within 50 ms)
  kPurchase,  // a leader bought a cover: with the last answer the card comes and is paid
  kPayment,   // told of the card: a cover paid out on an out, a premium owed on a miss (and
              // collected for the creator when the hand settles, 2 s after its last card)
};

struct Fault {
  FaultKind kind = FaultKind::kKill;
  double at_s = 0;     // seconds into the session
  // Aimed at the first time the session comes to this moment instead (at_s is then only the
  // latest time: it strikes at the session's end when the moment never came), `after_ms` later.
  std::optional<InsuranceMoment> moment;
  int after_ms = 0;
  std::string marker;  // the statement it hits: the first one from then on containing this
  int ms = 0;          // how long Redis holds writes, or refuses them

  std::string Describe() const;
};

// What a fault is drawn from besides its seed.
struct FaultDraw {
  double session_s = 0;
  // Of the kind and the insurance moment given (its moment and target are drawn all the same).
  std::optional<FaultKind> kind;
  std::optional<InsuranceMoment> moment;
  // The insurer (creator) of a table whose all-ins are offered insurance, 0 when there is
  // none: two faults in three whose kind is not given are aimed at one of its moments, a
  // statement fault then at the insurer's next fund change (an out he pays, a premium or fee
  // credited to him).
  int insurer = 0;
  int club = 0;  // the club of the insurer's fund
  // The statements a MariaDB fault may aim at (a piece of their text): the money statements of
  // the game played.
  std::vector<std::string> markers;
};

// The fault of a session. A fault that lasts into the restart comes late enough in the session
// to outlast it, at its time.
Fault DrawFault(std::mt19937& rng, const FaultDraw& draw);

// The money statements of `play_type` (23 hold'em, 24 Omaha, 26 hundred, 27 lottery), by a
// piece of their text: club fund changes, and room-card changes at `league` tables (the league
// fee), changes of the hundred room's pools.
std::vector<std::string> MoneyStatements(int play_type, bool league);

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
  // At the session's end, before the server is stopped: ends a refusal and waits until Redis
  // holds writes no longer, so that the stop and the restart meet no fault of Redis. A Redis
  // fault that lasts into the restart is left as it is, for Outlast; a statement fault that has
  // not hit yet, for the statements of the stop (the restart does not go through the relay).
  void Lift();
  // Waits until a Redis fault that lasted into the restart has had its time, and ends it.
  void Outlast();
  // For the trial's line, once the server stopped: "" when the fault reached the server (a
  // statement hit, Redis took the setting, a signal was sent to a running server) during the
  // session, else whether it did in the stop or never.
  std::string Reached() const;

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
  bool landed_in_session_ = false;  // as Lift found it
  bool refusing_ = false;
  double ends_ = 0;  // steady-clock seconds: when Redis holds or refuses writes no longer
};

}  // namespace faultsoak
