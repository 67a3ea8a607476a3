#include "faultsoak/single_fault.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <sstream>
#include <thread>

#include "faultsoak/soak_site.h"

namespace faultsoak {

namespace {

// Statements the faults aim at: a club-fund change, a room-card change, the row of applied
// changes written beside either, or whatever statement comes next.
const char* const kMarkers[] = {"`club_members`", "NumsCard2", "money_changes", ""};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const char* Name(FaultKind kind) {
  switch (kind) {
    case FaultKind::kLostAnswer:
      return "MariaDB answer lost";
    case FaultKind::kStalledAnswer:
      return "MariaDB answer stalled past the read time-out";
    case FaultKind::kRedisPaused:
      return "Redis writes held (CLIENT PAUSE)";
    case FaultKind::kRedisRefuses:
      return "Redis refuses writes (OOM)";
    case FaultKind::kKill:
      return "SIGKILL";
    case FaultKind::kTerm:
      return "SIGTERM";
    case FaultKind::kRedisPausedIntoRestart:
      return "Redis writes held (CLIENT PAUSE) into the restart";
    case FaultKind::kRedisRefusesIntoRestart:
      return "Redis refuses writes (OOM) into the restart";
  }
  return "?";
}

bool HeldWrites(FaultKind kind) {
  return kind == FaultKind::kRedisPaused || kind == FaultKind::kRedisPausedIntoRestart;
}

bool RefusedWrites(FaultKind kind) {
  return kind == FaultKind::kRedisRefuses || kind == FaultKind::kRedisRefusesIntoRestart;
}

bool RedisFault(FaultKind kind) { return HeldWrites(kind) || RefusedWrites(kind); }

}  // namespace

bool LastsIntoRestart(FaultKind kind) {
  return kind == FaultKind::kRedisPausedIntoRestart || kind == FaultKind::kRedisRefusesIntoRestart;
}

std::string Fault::Describe() const {
  std::ostringstream text;
  text << Name(kind) << " at " << at_s << " s";
  if (kind == FaultKind::kLostAnswer || kind == FaultKind::kStalledAnswer) {
    text << " on the next statement " << (marker.empty() ? "of any kind" : "naming " + marker);
  }
  if (RedisFault(kind)) {
    text << " for " << ms << " ms";
  }
  return text.str();
}

Fault DrawFault(std::mt19937& rng, double session_s, std::optional<FaultKind> kind) {
  Fault fault;
  fault.kind = static_cast<FaultKind>(std::uniform_int_distribution<int>(
      0, static_cast<int>(FaultKind::kRedisRefusesIntoRestart))(rng));
  fault.at_s = std::uniform_real_distribution<double>(0, session_s)(rng);
  fault.marker = kMarkers[std::uniform_int_distribution<size_t>(0, std::size(kMarkers) - 1)(rng)];
  // The server waits 1 s for a Redis reply: every hold outlasts it.
  fault.ms = std::uniform_int_distribution<int>(1500, 6000)(rng);
  if (kind) fault.kind = *kind;
  if (LastsIntoRestart(fault.kind)) {
    // At least half a second of it is left when the session ends.
    const double before_end =
        std::uniform_real_distribution<double>(0, fault.ms / 1000.0 - 0.5)(rng);
    fault.at_s = std::max(0.0, session_s - before_end);
  }
  return fault;
}

void FaultHand::Strike(const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
  struck_ = true;
  e2e::ServerProcess* server = site_.server();
  switch (fault.kind) {
    case FaultKind::kLostAnswer:
      site_.relay().Arm(testsupport::MySqlRelay::Fault::kLoseAnswer, fault.marker);
      break;
    case FaultKind::kStalledAnswer:
      site_.relay().Arm(testsupport::MySqlRelay::Fault::kStallAnswer, fault.marker);
      break;
    case FaultKind::kRedisPaused:
    case FaultKind::kRedisPausedIntoRestart:
      landed_ = site_.redis().HoldWrites(fault.ms);
      ends_ = Now() + fault.ms / 1000.0;
      break;
    case FaultKind::kRedisRefuses:
    case FaultKind::kRedisRefusesIntoRestart:
      landed_ = refusing_ = site_.redis().RefuseWrites(true);
      ends_ = Now() + fault.ms / 1000.0;
      break;
    case FaultKind::kKill:
    case FaultKind::kTerm:
      // Only the session's thread reaps the program: a pid is there until it has exited.
      landed_ = server->pid() > 0;
      server->Signal(fault.kind == FaultKind::kKill ? SIGKILL : SIGTERM);
      break;
  }
}

void FaultHand::Tick() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (refusing_ && Now() >= ends_ && !LastsIntoRestart(fault_.kind)) {
    site_.redis().RefuseWrites(false);
    refusing_ = false;
  }
}

void FaultHand::Lift() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A fault armed on a statement that never came is disarmed: nothing matches this marker.
  if (!LandedLocked()) site_.relay().Arm(testsupport::MySqlRelay::Fault::kLoseAnswer, "\x01");
  if (!LastsIntoRestart(fault_.kind)) EndRedisFault(false);
}

void FaultHand::Outlast() {
  std::lock_guard<std::mutex> lock(mutex_);
  EndRedisFault(true);
}

void FaultHand::EndRedisFault(bool full_time) {
  // A pause cannot be cut short; a refusal is, unless it is to have its full time.
  if ((HeldWrites(fault_.kind) || (refusing_ && full_time)) && Now() < ends_) {
    std::this_thread::sleep_for(std::chrono::duration<double>(ends_ - Now()));
  }
  if (refusing_) site_.redis().RefuseWrites(false);
  refusing_ = false;
}

bool FaultHand::Landed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return LandedLocked();
}

bool FaultHand::LandedLocked() const {
  if (!struck_) return false;
  if (fault_.kind == FaultKind::kLostAnswer || fault_.kind == FaultKind::kStalledAnswer) {
    return site_.relay().Hit();
  }
  return landed_;
}

}  // namespace faultsoak
