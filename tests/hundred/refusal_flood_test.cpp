// A client repeating a request the hundred-player room refuses costs the log a handful of
// WARNING lines, whatever the request: every command a client may send reaches the room many
// times from a member with money, before betting opens and while it is open.

#include "harness/request_flood.h"
#include "src/CommandTable.h"
#include "src/RefusalLine.h"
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
  constexpr int kCopies = 100;
  const struct Moment {
    const char* name;
    double round_second;
  } moments[] = {{"before betting opens", 1}, {"while betting is open", kBetting}};
  uid_type mid = 40000;
  for (const Moment& moment : moments) {
    for (int cmd : CommandTable::Commands()) {
      google::protobuf::Message* prototype = nullptr;
      if (CommandTable::IsServerOnly(cmd) || !CommandTable::Find(cmd, &prototype)) continue;
      SCOPED_TRACE(std::string(moment.name) + ", command " + std::to_string(cmd));
      RoomUnderTest* room = OpenRoom();
      FakePlayer* member = Player(++mid, 500);
      member->AcceptAnyPartial();  // requests that mean nothing get answers with nothing in them
      roomtest::EnsureAccounts({static_cast<uint32_t>(mid)});
      Join(member, room);
      AdvanceTo(RoundAt(1, moment.round_second));
      const std::unique_ptr<google::protobuf::Message> request =
          prototype == nullptr ? nullptr : roomtest::WellFormed(*prototype);
      const roomtest::FloodLines lines =
          roomtest::Flood(driver_, member, cmd, request.get(), kCopies);
      EXPECT_LE(lines.total, RefusalLine::kLinesPerMinute) << lines.dump;
      EXPECT_EQ(0, lines.errors) << lines.dump;
      room->GmDismiss();
    }
  }
}

}  // namespace
}  // namespace hundredtest
