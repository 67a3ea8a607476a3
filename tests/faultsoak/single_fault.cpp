#include "faultsoak/single_fault.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <sstream>
#include <thread>

#include "faultsoak/play_support.h"
#include "faultsoak/soak_site.h"

namespace faultsoak {

namespace {

// The money statements, by a piece of their text.
const char kFundChange[] = "`ChangeClubFund`";
const char kCardChange[] = "CALL `ChangeCard`";
const char kPoolChange[] = "`ChangePools`";

const char* MomentName(InsuranceMoment moment) {
  switch (moment) {
    case InsuranceMoment::kOffer:
      return "offer";
    case InsuranceMoment::kPurchase:
      return "purchase";
    case InsuranceMoment::kPayment:
      return "payment";
  }
  return "?";
}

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

std::vector<std::string> MoneyStatements(int play_type, bool league) {
  std::vector<std::string> markers = {kFundChange};
  if (league) markers.push_back(kCardChange);
  if (play_type == 26) markers.push_back(kPoolChange);
  return markers;
}

std::string Fault::Describe() const {
  std::ostringstream text;
  text << Name(kind);
  if (moment) {
    text << " " << after_ms << " ms after the first insurance " << MomentName(*moment)
         << " (by " << at_s << " s)";
  } else {
    text << " at " << at_s << " s";
  }
  if (kind == FaultKind::kLostAnswer || kind == FaultKind::kStalledAnswer) {
    text << " on the next statement with " << marker;
  }
  if (RedisFault(kind)) {
    text << " for " << ms << " ms";
  }
  return text.str();
}

Fault DrawFault(std::mt19937& rng, const FaultDraw& draw) {
  Fault fault;
  fault.kind = static_cast<FaultKind>(std::uniform_int_distribution<int>(
      0, static_cast<int>(FaultKind::kRedisRefusesIntoRestart))(rng));
  fault.at_s = std::uniform_real_distribution<double>(0, draw.session_s)(rng);
  fault.marker = Pick(rng, draw.markers);
  // The server waits 1 s for a Redis reply: every hold outlasts it.
  fault.ms = std::uniform_int_distribution<int>(1500, 6000)(rng);
  if (draw.kind) fault.kind = *draw.kind;
  if (LastsIntoRestart(fault.kind)) {
    // At least half a second of it is left when the session ends.
    const double before_end =
        std::uniform_real_distribution<double>(0, fault.ms / 1000.0 - 0.5)(rng);
    fault.at_s = std::max(0.0, draw.session_s - before_end);
    return fault;
  }
  const int aim = std::uniform_int_distribution<int>(0, 2)(rng);
  if (draw.moment) {
    fault.moment = draw.moment;
  } else if (!draw.kind && draw.insurer != 0 && aim > 0) {
    fault.moment = static_cast<InsuranceMoment>(std::uniform_int_distribution<int>(0, 2)(rng));
  }
  if (fault.moment) {
    // His fund change: his id and the club follow the amount in its call.
    fault.marker = ", " + std::to_string(draw.insurer) + ", " + std::to_string(draw.club) + ", ";
    fault.at_s = draw.session_s;
    // The players answer an offer within 50 ms, the card that pays a cover or not comes with
    // the last answer, and the hand settles (the premiums collected) 2 s after its last card.
    fault.after_ms = std::uniform_int_distribution<int>(0, 1500)(rng);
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
      landed_ = server->Signal(fault.kind == FaultKind::kKill ? SIGKILL : SIGTERM);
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
  landed_in_session_ = LandedLocked();
  // A statement fault that has not hit stays armed: the payments of the orderly stop are money
  // statements too. The restart goes straight to MariaDB.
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

std::string FaultHand::Reached() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!LandedLocked()) return " (it never reached the server)";
  return landed_in_session_ ? "" : " (it reached the server in the stop)";
}

bool FaultHand::LandedLocked() const {
  if (!struck_) return false;
  if (fault_.kind == FaultKind::kLostAnswer || fault_.kind == FaultKind::kStalledAnswer) {
    return site_.relay().Hit();
  }
  return landed_;
}

}  // namespace faultsoak
