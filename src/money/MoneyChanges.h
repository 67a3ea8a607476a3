#pragma once
// Money changes whose outcome is not known yet. Every guarded change of a fund or a gold count
// carries an id that its transaction writes beside it (the `money_changes` table); when the
// answer is lost (a cut link, a time-out) and the database cannot be asked at once, the change
// is tracked here, and the player's money in that account is gated: a later change of it first
// looks the earlier one up (Settle), and is refused while that cannot be done. A retry on the
// event loop looks every tracked change up until the database answers, and runs what its
// caller left to do once the outcome is known; it also tries again the payments a store could
// not take (Retry), so that one store's fault never leaves money waiting for a restart.
//
// Everything runs on the event-loop thread. What is left to do (Then) captures values only,
// never a room or a player: it may run long after its caller is gone.

#include <cstddef>
#include <functional>
#include <string>

// What became of one money change.
enum class MoneyOutcome {
  kApplied,  // it committed
  kRefused,  // it did not, and never will: refused, failed with the server's answer, or voided
             // by a look-up
  kUnknown,  // nobody can tell yet: it may have committed; tracked until found out
};

const char* ToString(MoneyOutcome outcome);

// Where money moves: a member's fund in one club, a player's gold count (room cards and gold are
// one count, whatever the club), or the hundred-player rooms' pools.
struct MoneyAccount {
  static constexpr int kGoldCount = -1;
  static constexpr int kPools = -100;
  int mid = 0;
  int club_id = kGoldCount;

  static MoneyAccount Fund(int mid, int club_id) { return {mid, club_id}; }
  static MoneyAccount Gold(int mid) { return {mid, kGoldCount}; }
  // The hundred-player rooms' jackpot and reservoir of one currency: nobody's account.
  static MoneyAccount Pool(int gold_type) { return {0, kPools - gold_type}; }
  // The account a fund record of `gold_type` is paid from: 0 (a table's club fund) and 3 (club
  // fund owed outside the tables, ParkedFunds) the club fund, any other the gold count.
  static MoneyAccount OfRecord(int club_id, int mid, int gold_type) {
    return gold_type == 0 || gold_type == 3 ? Fund(mid, club_id) : Gold(mid);
  }
  bool operator<(const MoneyAccount& other) const {
    return mid != other.mid ? mid < other.mid : club_id < other.club_id;
  }
  bool operator==(const MoneyAccount& other) const {
    return mid == other.mid && club_id == other.club_id;
  }
};

class MoneyChanges {
 public:
  // Run once the outcome is known, with kApplied or kRefused.
  using Then = std::function<void(MoneyOutcome)>;
  // Makes one change under the id it is given and answers its outcome.
  using Apply = std::function<MoneyOutcome(const std::string& id)>;
  // Finds out what became of change `id` (AccountStore::ResolveChange).
  using Resolve = std::function<MoneyOutcome(const std::string& id)>;
  // Runs `task` on the event loop after `delay_ms`.
  using Later = std::function<void(int delay_ms, std::function<void()> task)>;

  // A new change id, unique across servers, processes and restarts: "<server id>-<random start
  // nonce>-<counter>".
  static std::string NewId();

  // Tracks change `id` of `account`, whose outcome is unknown; `then` (may be empty) runs once
  // it is known. It is looked up through `resolve` (empty: the installed account store's).
  // Arms the retry.
  static void Track(const std::string& id, const MoneyAccount& account, Then then,
                    Resolve resolve = nullptr);
  // Adds `then` to what runs once tracked change `id` is known; false (nothing added) when `id`
  // is not tracked.
  static bool Also(const std::string& id, Then then);
  // Gates `account` too until tracked change `id` is known: money in it that the change decides
  // (a record naming it) waits for it. False (nothing gated) when `id` is not tracked.
  static bool Gate(const std::string& id, const MoneyAccount& account);

  // A credit that must be made exactly once, whatever becomes of its first attempt: made now
  // when it can be; when its outcome is unknown, or an earlier change of the account is, it is
  // made by the retry once that is found out, under a new id each time a look-up found the
  // previous attempt not applied. `apply` captures values only; `refused` (may be empty) runs
  // when the account refuses the credit outright. Answers the first attempt's outcome (kUnknown
  // when it was left to the retry).
  static MoneyOutcome Owe(const MoneyAccount& account, Apply apply, std::function<void()> refused);

  // A payment that a store could not take now (Redis refused the record that must name it, the
  // database refused the credit or could not be reached), its money still claimed where it
  // waits (a fund record, an owed row): `attempt` tries it again exactly as the first try did,
  // naming it first, and answers true once nothing of it is left to try (paid, or its answer
  // lost and tracked here). Tried again by the retry, then after growing pauses (up to
  // kLongestRetryMs), and at the retry's next round once a tracked change is found out (it may
  // have held the payment back), until it answers true; a process that stops first leaves it
  // to the start-up refund, which reads the same claim. `key`, when not empty, names a payment
  // that is queued once however often it is given. `attempt` captures values only (a room it
  // pays for through a weak handle of the room's session).
  static void Retry(const std::string& key, std::function<bool()> attempt);
  static constexpr int kLongestRetryMs = 32000;

  // Looks every tracked change of `account` up now and runs what was left to do for those found
  // out; true when none is left unknown.
  static bool Settle(const MoneyAccount& account);
  // The same for every tracked change, then makes the credits owed and tries the payments whose
  // pause is over (Retry); true when nothing is left.
  static bool SettleAll();
  // A store that was away answers again: SettleAll now, every payment left to Retry tried
  // whatever its pause, rather than at the retry's next round.
  static void RetryNow();
  // Whether a change of `account` is tracked, without asking the database.
  static bool Gated(const MoneyAccount& account);
  // Tracked changes, owed credits and payments left to Retry.
  static size_t Count();

  // How the retry waits on the event loop (the server sets it at start); empty: no retry, the
  // caller runs SettleAll itself. The retry looks everything up every kRetryMs until nothing is
  // left.
  static void SetLater(Later later);
  static constexpr int kRetryMs = 2000;
  // Runs `task` on the event loop at its next turn, through what SetLater was given: true; false,
  // nothing queued, when there is none (the caller then does the work itself).
  static bool Soon(std::function<void()> task);

  // Forgets every tracked change, owed credit and payment left to Retry without running
  // anything, as a process starting over would.
  static void ForgetAll();
};
