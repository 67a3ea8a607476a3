// The main of every test program: glog to stderr, then GoogleTest.
#include <glog/logging.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Everything to stderr (shown by ctest only for a failing test); no log files.
  FLAGS_logtostderr = true;
  google::InitGoogleLogging(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
