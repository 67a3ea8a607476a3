// A client repeating a lottery request the lottery refuses costs the log a handful of WARNING
// lines, whatever the request: every lottery command reaches the lottery many times from a
// viewer with money, before betting opens and while it is open.

#include <gtest/gtest.h>

#include <string>

#include "harness/request_flood.h"
#include "lottery_room_fixture.h"
#include "src/CommandTable.h"

namespace lotterytest {
namespace {

class RefusalFloodTest : public LotteryRoomTest {};

TEST_F(RefusalFloodTest, AFloodOfAnyLotteryRequestWritesAFewLinesAndNoError) {
  Open({"2c", "7d", "9h", "Js", "4d", "Kc", "3s"});
  if (HasFailure()) return;
  const struct Moment {
    const char* name;
    int seconds;  // into the round
  } moments[] = {{"before betting opens", 1}, {"while betting is open", 4}};
  int mid = 6000;
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    RunSeconds(moment.seconds - elapsed_);
    roomtest::ExpectEveryFloodQuiet(
        [&](int cmd, google::protobuf::Message* request) {
          AddPlayer(++mid, 5000);
          OpenView(mid);
          return roomtest::Flood([&] { Send(mid, cmd, request); }, roomtest::kFloodCopies);
        },
        CommandTable::IsLotteryCommand);
  }
}

}  // namespace
}  // namespace lotterytest
