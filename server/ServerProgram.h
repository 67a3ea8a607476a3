#pragma once
// The life of a game-server process, run from its working directory: logging into that folder,
// the configuration ("cfg.xml" and the global file it names), the database, the pid file, the
// signals, the game manager and the event loop until something stops it, then the tear-down.
//
// A server program registers its room kinds, lottery and plug-ins first, then returns what
// RunServer returns from main:
//
//   int main(int argc, char** argv) { RegisterMyRooms(); return RunServer(argv[0]); }
//
// Exit codes: 0 after a stop (a signal, an administrator's or a refused registration);
// 1 when the process could not start (configuration, database, start-up of the server core).
//
// Signals run on the event loop: SIGTERM, SIGQUIT and SIGINT end the process 2 s after they
// arrive; SIGUSR1 asks for a graceful stop, SIGUSR2 for one that dismisses idle rooms.

// `program_name` names the log files. Call once per process.
int RunServer(const char* program_name);
