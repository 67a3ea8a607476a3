#pragma once
// Fund records kept in a Redis server of the test's own, which the test takes away and brings
// back as an outage does: the ledger keeps the players' money and hands the records to the real
// account store, whose Redis wrapper (the server's one) is pointed at that server. The server
// keeps its data on disk, so what it held before it went down is there again when it is back.
// A room test thus sees what a real outage does to the records, and runs the start-up refund
// on what they claim.
//
//   RedisOutage redis(&ledger_, real_store_);   // in a RoomFixture test
//   ASSERT_TRUE(redis.Started()) << redis.error();
//   redis.GoDown();  ... the room's records fail ...
//   ASSERT_TRUE(redis.ComeBack());
//   EXPECT_EQ(0, redis.RefundAtStart());

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/ledger.h"
#include "support/private_redis_server.h"

class CRedisWrapper;

namespace roomtest {

// Waits until the server's Redis wrapper has had every answer to what it sent before: false
// when they did not come within seconds.
bool WrapperAnswersAgain();

// Lays a fresh Redis wrapper (the server's one) over whatever instance is there, pointed at the
// Redis on 127.0.0.1:`port`, running `catch_up` first after every reconnection as the server
// runs its catch-up, and telling the fund records when a link it made is lost (Redis may have
// lost what it held); it gives a reply up after `reply_ms`. The instance it replaces is
// deleted: set the process's own aside first (CRedisWrapper::Exchange). False when it did not
// connect.
bool ConnectWrapper(int port, int reply_ms, std::function<bool()> catch_up);
// How long a test's wrapper waits for a reply unless the test means a late answer: as long as
// the most loaded machine needs, so that a path the test means to run cleanly never turns into
// one with a late answer.
constexpr int kPatientReplyMs = 30000;
// How long it waits once a test means a late answer (a held write, a paused server).
constexpr int kImpatientReplyMs = 300;

// Every fund record of this server as the wrapper's Redis holds it: key -> fields and values.
using RecordsImage = std::map<std::string, std::vector<std::string>>;
RecordsImage RecordsNow();
// Puts the fund records of this server back as `image` holds them, every other one removed.
void PutRecordsBack(const RecordsImage& image);

class RedisOutage {
 public:
  // Starts the server, sets the process's Redis wrapper aside and points one of its own at the
  // server (ConnectWrapper, waiting kPatientReplyMs), and hands the ledger's records to
  // `real_store` (the real account store; neither is owned).
  RedisOutage(Ledger* ledger, AccountStore* real_store);
  // The ledger keeps its records itself again, nothing stays due, and the wrapper laid here
  // goes: the process's own is back as it was found.
  ~RedisOutage();
  RedisOutage(const RedisOutage&) = delete;
  RedisOutage& operator=(const RedisOutage&) = delete;

  // Whether the constructor got the server running and reached; error() says why not.
  bool Started() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The server goes away (killed, as in a crash); the wrapper's connection is lost.
  void GoDown();
  // The server starts again and the wrapper has reconnected; false (error() set) when not.
  bool ComeBack();
  // The game server dies (kill -9): what it kept of the records in memory only (records due,
  // payments waiting for them, changes it was finding out) is gone. Its rooms and their chips
  // went with it: the test uses them no more, and RefundAtStart is the next start.
  void ProcessDies();

  // What a kill -9 at this moment leaves: the ledger's database and every fund record of this
  // server as Redis holds them now.
  struct Image {
    Ledger::Stored database;
    RecordsImage records;
  };
  Image Now();
  // The game server died when `image` was taken: the database and the records are put back as
  // they were then, whatever the process did after, and what it kept in memory is gone.
  void DiedAt(const Image& image);

  // From now on the wrapper gives a reply up after kImpatientReplyMs (it reconnects, unless it
  // does so already). False (error() set) when it did not reconnect.
  bool GiveRepliesUpSoon();
  // The server holds every write (CLIENT PAUSE ... WRITE) until ReleaseWrites while it goes on
  // answering reads: a write sent meanwhile is carried out after the wrapper gave up waiting for
  // it (GiveRepliesUpSoon first, here unless done before), as when an answer comes late. A read the
  // wrapper sends after such a write waits behind it. False (error() set) when the server
  // refused.
  bool HoldWrites();
  // The server carries out the writes it held, the wrapper has had every answer it waited for,
  // and it waits kPatientReplyMs again. False (error() set) when one of them did not happen.
  bool ReleaseWrites();
  // Waits until the server has carried out and answered everything the wrapper sent before;
  // false (error() set) when it did not within seconds.
  bool AnswersAgain();

  // What the record of `mid` in `club_id` claims, read straight from the server; none when
  // there is no record.
  std::optional<fund_type> Claim(int club_id, int mid, int gold_type = 0);
  // The start-up refund of every record of this server, as the next start runs it (money in the
  // ledger): how many records it paid.
  int RefundAtStart(int game_id = 23);

 private:
  // From now on the wrapper gives a reply up after `reply_ms` (it reconnects). False (error()
  // set) when it did not reconnect.
  bool GiveRepliesUpAfter(int reply_ms);

  Ledger* ledger_;
  AccountStore* real_store_;
  testsupport::PrivateRedisServer server_{"", true};
  CRedisWrapper* previous_redis_;  // the process's wrapper, set aside (owned) while this lives
  std::string error_;
  bool impatient_ = false;  // the wrapper gives replies up after kImpatientReplyMs
};

}  // namespace roomtest
