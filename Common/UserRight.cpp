#include "Common/UserRight.h"

namespace {

// Rows: user types; columns: Transfer, Room, Auth, Stat, Card, Manager, CMD, Select, ClubFund,
// LotteryRecord.
const bool g_user_right[UserRight::emUser_Max][UserRight::emRight_Max] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // emUser_Common
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0},  // emUser_Agency
    {1, 1, 1, 1, 1, 1, 0, 0, 1, 1},  // emUser_SuperGM
    {0, 1, 1, 1, 1, 1, 1, 0, 0, 1},  // emUser_ServerMgr
    {1, 1, 1, 0, 1, 1, 0, 0, 1, 1},  // emUser_CommonGM
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // emUser_pAgency
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // emUser_OfficialCommonGM
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // emUser_Agency_OfficialAgent
    {1, 1, 1, 1, 1, 1, 0, 0, 1, 1},  // emUser_Operator
};

}  // namespace

bool UserRight::HasRight(int user_type, int right) {
  if (user_type < 0 || user_type >= emUser_Max || right < 0 || right >= emRight_Max) return false;
  return g_user_right[user_type][right];
}
