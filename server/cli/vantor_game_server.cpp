// The game server: this build's room kinds and plug-ins, then the process's life.

#include "bigpinea/BigPineaKind.h"
#include "db/DataLayer.h"
#include "dezhou/DeZhouRoomKind.h"
#include "hundred/HundredRoomKind.h"
#include "lottery/LotteryMgr.h"
#include "plugin/PluginRegistration.h"
#include "server/ServerProgram.h"
#include "src/RoomClock.h"

int main(int /*argc*/, char** argv) {
  RegisterBigPineaRoom();
  RegisterHundredRoomKind();
  RegisterDeZhouRoomKinds();
  // The lottery serves play type 27 servers; the game manager starts it only there.
  LotteryMgr lottery(InstanceRef<DataLayer>(), RoomClock::System());
  LotteryService::Install(&lottery);
  const int code = RunServer(argv[0], RegisterPlugins);
  LotteryService::Install(nullptr);
  return code;
}
