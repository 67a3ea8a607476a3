// A client repeating a request the hundred-player room refuses costs the log a handful of
// WARNING lines, whatever the request: every command a client may send reaches the room many
// times from a member with money, before betting opens and while it is open.

#include "harness/request_flood.h"
#include "stakes_fixture.h"

namespace hundredtest {
namespace {

class RefusalFloodTest : public StakesTest {
 protected:
  void SetUp() override {
    StakesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetConfigRow(kFund);
  }
};

TEST_F(RefusalFloodTest, AFloodOfAnyRequestWritesAFewLinesAndNoError) {
  const struct Moment {
    const char* name;
    double round_second;
  } moments[] = {{"before betting opens", 1}, {"while betting is open", kBetting}};
  uid_type mid = 40000;
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    roomtest::ExpectEveryFloodQuiet([&](int cmd, google::protobuf::Message* request) {
      RoomUnderTest* room = OpenRoom();
      FakePlayer* member = Player(++mid, 500);
      member->AcceptAnyPartial();  // requests that mean nothing get answers with nothing in them
      roomtest::EnsureAccounts({static_cast<uint32_t>(mid)});
      Join(member, room);
      AdvanceTo(RoundAt(1, moment.round_second));
      const roomtest::FloodLines lines =
          roomtest::Flood(driver_, member, cmd, request, roomtest::kFloodCopies);
      room->GmDismiss();
      return lines;
    });
  }
}

}  // namespace
}  // namespace hundredtest
