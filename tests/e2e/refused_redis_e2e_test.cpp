// Redis gone under a running server (its process killed, its port closed) and kept away, through
// the real server program: every command fails at once with the connection refused, and the
// fund records' catch-up and sweep that the loss calls for wait for the link to be made again
// rather than try again on every turn of the event loop. The outage costs a few log lines and
// next to no processor time; once Redis is back every record the tables hold is written again,
// and a stop followed by the next start gives every stack back exactly.
//
// The log lines and the processor time of the outage are printed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/holdem_fixture.h"
#include "support/eventually.h"

namespace e2e {
namespace {

using std::chrono::seconds;

constexpr seconds kOutage{10};
// ERROR lines the whole outage may write: the lost links, the loss of the records noted, the
// catch-up waiting, and the records the table writes meanwhile left due. Thousands are a loop.
constexpr int kAHandful = 20;
// The share of one core the server may spend over the outage: its timers and the background
// reconnection cost far less; a loop retrying at once takes a whole core.
constexpr double kNearIdle = 0.2;

class RefusedRedisE2eTest : public HoldemE2eTest {
 protected:
  // The ERROR lines `server` has written so far, in order.
  static std::vector<std::string> ErrorLines(const ServerProcess& server) {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(server.dir().path())) {
      if (entry.path().filename().string().find(".log.ERROR.") == std::string::npos) continue;
      std::ifstream file(entry.path());
      std::string line;
      while (std::getline(file, line)) {
        if (line.find("(ERROR)") != std::string::npos) lines.push_back(line);
      }
    }
    return lines;
  }

  // The processor time `pid` has spent so far, in its threads and the kernel's on its behalf.
  static double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "<pid> (<name>) <state> ..." : utime and stime are the 12th and 13th fields after the name.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int n = 1; n <= 13 && fields >> field; ++n) {
      if (n >= 12) ticks += std::stol(field);
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // The club-fund records of this test's server in `own`'s Redis, each as "<mid>:<claim>".
  std::vector<std::string> Claims(OwnRedis& own) {
    std::vector<std::string> claims;
    for (const std::string& key : ParkedKeys(own.records)) {
      const redis::Reply fund = own.records.Call({"HGET", key, "fund"});
      // "PLAYINY_FUND:<server>:<club>:<player>:<gold type>"
      const size_t gold_type = key.rfind(':');
      const size_t mid = key.rfind(':', gold_type - 1) + 1;
      claims.push_back(key.substr(mid, gold_type - mid) + ":" +
                       (fund.IsString() ? fund.AsString() : "?"));
    }
    std::sort(claims.begin(), claims.end());
    return claims;
  }
};

// Hand one settles (A wins B's blind: stacks 201.9 and 198.0, a fee of 0.1 to the creator), and
// the server's Redis is killed and kept down for ten seconds while A and B sit at the table, the
// second hand dealt meanwhile. The server writes a handful of ERROR lines and stays near idle.
// Redis starts again empty: the server writes both records again, claiming the stacks as they
// stood before the second hand, and a stop and the next start (before B's turn is over) give
// the stacks back: the club's money is the 3000.0 the three brought.
TEST_F(RefusedRedisE2eTest, ARedisRefusingConnectionsCostsAFewLinesAndNoLoop) {
  OwnRedis own(false);  // every start begins empty
  std::string error;
  ASSERT_TRUE(OnOwnRedis(&own, &error)) << error;

  Table table(*this, own.ep);
  ASSERT_NO_FATAL_FAILURE(OpenAndPlayFirstHand(table));
  const std::vector<std::string> held = Claims(own);
  ASSERT_EQ(2u, held.size());

  const size_t lines_before = ErrorLines(table.server).size();
  const double cpu_before = CpuSeconds(table.server.pid());
  own.server.Stop();
  std::this_thread::sleep_for(kOutage);
  const double cpu = CpuSeconds(table.server.pid()) - cpu_before;
  const std::vector<std::string> all = ErrorLines(table.server);
  const std::vector<std::string> lines(all.begin() + lines_before, all.end());
  std::cout << "Redis refused connections for " << kOutage.count() << " s: " << lines.size()
            << " ERROR lines, " << cpu << " s of processor time\n";
  EXPECT_LE(lines.size(), static_cast<size_t>(kAHandful))
      << "the first of them:\n"
      << ::testing::PrintToString(std::vector<std::string>(
             lines.begin(), lines.begin() + std::min<size_t>(lines.size(), kAHandful)));
  EXPECT_LT(cpu, kNearIdle * static_cast<double>(kOutage.count()));

  ASSERT_TRUE(own.server.Start(&error)) << error;
  EXPECT_TRUE(ListGatewayAgain(own));
  EXPECT_TRUE(testsupport::Eventually([&] { return Claims(own) == held; }, seconds(5)))
      << "the records held are written again: "
      << ::testing::PrintToString(Claims(own)) << " for " << ::testing::PrintToString(held);
  ExpectFundsAtTheNextStart(table.server, own.ep, "1001.9", "998.0", "1000.1");
  EXPECT_EQ("3000.0", ClubMoney());
  EXPECT_TRUE(ParkedKeys(own.records).empty());
}

}  // namespace
}  // namespace e2e
