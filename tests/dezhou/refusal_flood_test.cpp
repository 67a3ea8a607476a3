// A client repeating a request the hold'em room refuses costs the log a handful of WARNING
// lines, whatever the request: every command a client may send reaches the room many times
// from a player watching a hand and from a seated player whose turn it is not.

#include <string>
#include <vector>

#include "Common/dezhou.pb.h"
#include "hand_fixture.h"
#include "harness/data_layer_connection.h"
#include "harness/redis_outage.h"
#include "harness/request_flood.h"
#include "src/CommandTable.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

class RefusalFloodTest : public HandTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(redis_.Started()) << redis_.error();
    std::string error;
    if (!ConnectDataLayer(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
    std::vector<uint32_t> mids = {kCreator, MidOf(1), MidOf(2), MidOf(3)};
    for (int cmd : CommandTable::Commands()) mids.push_back(WatcherOf(cmd));
    EnsureAccounts(mids);
  }
  static uid_type WatcherOf(int cmd) { return 20000 + static_cast<uid_type>(cmd); }

  // Chat reads the members' shield lists in Redis: a Redis of the test's own, up all along.
  RedisOutage redis_{&ledger_, real_store_};
};

TEST_F(RefusalFloodTest, AFloodOfAnyRequestWritesAFewLinesAndNoError) {
  const struct Sender {
    const char* name;
    bool seated;
  } senders[] = {{"a player watching the hand", false}, {"a seated player off his turn", true}};
  for (const Sender& sender : senders) {
    SCOPED_TRACE(sender.name);
    ExpectEveryFloodQuiet([&](int cmd, google::protobuf::Message* request) {
      seated_.clear();
      TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
      FakePlayer* watcher = Player(WatcherOf(cmd));
      // Requests that mean nothing get answers with nothing in them; a turn seen from outside
      // shows no price.
      for (FakePlayer* p : {watcher, At(1), At(2), At(3), creator_}) p->AcceptAnyPartial();
      Enter(watcher, room);
      FakePlayer* player = sender.seated ? At(room->GetCurrentSeat() == 1 ? 2 : 1) : watcher;
      const FloodLines lines = Flood(driver_, player, cmd, request, kFloodCopies);
      room->ClearRoom(false, false);
      return lines;
    });
  }
}

}  // namespace
}  // namespace roomtest
