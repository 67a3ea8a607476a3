// The game server: this build's room kinds and plug-ins, then the process's life.

#include "server/ServerProgram.h"

int main(int /*argc*/, char** argv) { return RunServer(argv[0]); }
