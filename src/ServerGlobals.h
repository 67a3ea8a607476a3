#pragma once
// Who this process is, read by every part that writes records or chooses its behaviour
// by the game it hosts. Both are set once at start-up, on the event-loop thread, before
// any room or player exists, and only read afterwards.

#include <cstdint>

// This server's id (APP/SID of the application configuration); 0 until start-up sets it.
extern int32_t g_server_id;

// The play type this server hosts (23 hold'em, 24 Omaha, 25 Big Pineapple, 26 hundred-
// player game, 27 lottery), taken from the server's game_servers row; 0 until then.
extern int32_t g_game_id;
