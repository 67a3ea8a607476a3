// The server program's process as the tests hold it, signalled from one thread while another
// waits for its exit (the fault-soak striker and the session's thread): a signal reaches the
// program while it runs or before its exit is reaped, never a pid reaped already, which the
// system may have given to another process.

#include "e2esupport/server_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace e2e {
namespace {

using std::chrono::seconds;

// A program that exits at once, signalled again and again while the exit is reaped: every
// round ends with an exit seen once (its own or the kill's), and no signal is sent after it.
TEST(ServerProcessTest, SignalsFromAnotherThreadNeverCrossTheReap) {
  for (int round = 0; round < 20; ++round) {
    ServerProcess process(testsupport::ServiceEndpoints(), 1, "/bin/true");
    ASSERT_TRUE(process.Start());
    std::atomic<bool> reaped{false};
    std::thread striker([&] {
      while (!reaped) process.Signal(SIGKILL);
    });
    const int code = process.WaitExit(seconds(10));
    reaped = true;
    striker.join();
    EXPECT_TRUE(code == 0 || code == 128 + SIGKILL) << code;
    EXPECT_FALSE(process.Signal(SIGKILL)) << "a signal sent after the reap";
    EXPECT_EQ(-1, process.pid());
    EXPECT_EQ(code, process.WaitExit(seconds(0)));
  }
}

// A running program: the signal is sent, and its exit is the signal's.
TEST(ServerProcessTest, ARunningProgramTakesTheSignal) {
  testsupport::TempDir bin;
  const std::string program = bin.Write("runs-a-minute", "#!/bin/sh\nexec sleep 60\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ServerProcess process(testsupport::ServiceEndpoints(), 1, program);
  ASSERT_TRUE(process.Start());
  EXPECT_GT(process.pid(), 0);
  EXPECT_EQ(-1, process.WaitExit(std::chrono::milliseconds(0))) << "still running";
  EXPECT_TRUE(process.Signal(SIGTERM));
  EXPECT_EQ(128 + SIGTERM, process.WaitExit(seconds(10)));
}

}  // namespace
}  // namespace e2e
