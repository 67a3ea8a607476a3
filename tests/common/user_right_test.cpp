// The user-rights table, cell by cell, and arguments out of range.

#include <gtest/gtest.h>

#include "Common/UserRight.h"

namespace {

TEST(UserRightTest, WholeTable) {
  // One string per user type; columns: Transfer Room Auth Stat Card Manager CMD Select ClubFund
  // LotteryRecord.
  const char* const kGranted[UserRight::emUser_Max] = {
      "0000000000",  // Common
      "0000000010",  // Agency
      "1111110011",  // SuperGM
      "0111111001",  // ServerMgr
      "1110110011",  // CommonGM
      "0000000000",  // pAgency
      "0000000000",  // OfficialCommonGM
      "0000000000",  // Agency_OfficialAgent
      "1111110011",  // Operator
  };
  for (int user = 0; user < UserRight::emUser_Max; ++user) {
    for (int right = 0; right < UserRight::emRight_Max; ++right) {
      EXPECT_EQ(UserRight::HasRight(user, right), kGranted[user][right] == '1')
          << "user " << user << " right " << right;
    }
  }
}

TEST(UserRightTest, OutOfRange) {
  const int cases[][2] = {{9, 0}, {0, 10}, {-1, 0}, {0, -1}, {2, 10}, {100, 1}, {3, 1 << 30}};
  for (const auto& c : cases) {
    EXPECT_FALSE(UserRight::HasRight(c[0], c[1])) << c[0] << "," << c[1];
  }
}

TEST(UserRightTest, OnlyTheServerManagerRunsCommands) {
  EXPECT_TRUE(UserRight::HasRight(UserRight::emUser_ServerMgr, UserRight::emRight_CMD));
  EXPECT_FALSE(UserRight::HasRight(UserRight::emUser_SuperGM, UserRight::emRight_CMD));
}

}  // namespace
