// A client repeating a request the Big Pineapple room refuses costs the log a handful of
// WARNING lines, whatever the request: every command a client may send reaches the room many
// times from a player watching a hand and from a seated player of it.

#include <string>
#include <vector>

#include "bp_room_fixture.h"
#include "harness/data_layer_connection.h"
#include "harness/redis_outage.h"
#include "harness/request_flood.h"
#include "src/CommandTable.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

class RefusalFloodTest : public BpRoomTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(redis_.Started()) << redis_.error();
    std::string error;
    if (!ConnectDataLayer(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
    std::vector<uint32_t> mids = {kCreator, kCreator + 1};  // the seated players
    for (int cmd : CommandTable::Commands()) mids.push_back(WatcherOf(cmd));
    EnsureAccounts(mids);
  }
  static uid_type WatcherOf(int cmd) { return 30000 + static_cast<uid_type>(cmd); }

  // Chat reads the members' shield lists in Redis: a Redis of the test's own, up all along.
  RedisOutage redis_{&ledger_, real_store_};
};

TEST_F(RefusalFloodTest, AFloodOfAnyRequestWritesAFewLinesAndNoError) {
  for (const bool seated : {false, true}) {
    SCOPED_TRACE(seated ? "a seated player" : "a player watching the hand");
    ExpectEveryFloodQuiet([&](int cmd, google::protobuf::Message* request) {
      seated_.clear();
      BpRoom* room = SeatedRoom(2);
      StartRoom(room);
      FakePlayer* watcher = Player(WatcherOf(cmd));
      // Requests that mean nothing get answers with nothing in them.
      for (FakePlayer* p : {watcher, At(1), At(2)}) p->AcceptAnyPartial();
      Enter(watcher, room);
      PlayerInterface* player = seated ? At(2) : watcher;
      const FloodLines lines = Flood(driver_, player, cmd, request, kFloodCopies);
      room->ClearRoom(false, false);
      return lines;
    });
  }
}

}  // namespace
}  // namespace roomtest
