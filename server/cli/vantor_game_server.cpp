// The game server: this build's room kinds and plug-ins, then the process's life.

#include "bigpinea/BigPineaKind.h"
#include "hundred/HundredRoomKind.h"
#include "server/ServerProgram.h"

int main(int /*argc*/, char** argv) {
  RegisterBigPineaRoom();
  RegisterHundredRoomKind();
  return RunServer(argv[0]);
}
