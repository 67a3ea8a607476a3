// A client repeating a lottery request the lottery refuses costs the log a handful of WARNING
// lines, whatever the request: every lottery command reaches the lottery many times from a
// viewer with money, before betting opens and while it is open.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/request_flood.h"
#include "lottery_room_fixture.h"
#include "src/CommandTable.h"
#include "src/RefusalLine.h"

namespace lotterytest {
namespace {

class RefusalFloodTest : public LotteryRoomTest {};

TEST_F(RefusalFloodTest, AFloodOfAnyLotteryRequestWritesAFewLinesAndNoError) {
  constexpr int kCopies = 100;
  Open({"2c", "7d", "9h", "Js", "4d", "Kc", "3s"});
  if (HasFailure()) return;
  const struct Moment {
    const char* name;
    int seconds;  // into the round
  } moments[] = {{"before betting opens", 1}, {"while betting is open", 4}};
  int mid = 6000;
  for (const Moment& moment : moments) {
    RunSeconds(moment.seconds - elapsed_);
    for (int cmd : CommandTable::Commands()) {
      google::protobuf::Message* prototype = nullptr;
      if (!CommandTable::IsLotteryCommand(cmd) || CommandTable::IsServerOnly(cmd) ||
          !CommandTable::Find(cmd, &prototype)) {
        continue;
      }
      SCOPED_TRACE(std::string(moment.name) + ", command " + std::to_string(cmd));
      AddPlayer(++mid, 5000);
      OpenView(mid);
      const std::unique_ptr<google::protobuf::Message> request =
          prototype == nullptr ? nullptr : roomtest::WellFormed(*prototype);
      const roomtest::FloodLines lines =
          roomtest::Flood([&] { Send(mid, cmd, request.get()); }, kCopies);
      EXPECT_LE(lines.total, RefusalLine::kLinesPerMinute) << lines.dump;
      EXPECT_EQ(0, lines.errors) << lines.dump;
    }
  }
}

}  // namespace
}  // namespace lotterytest
