/*
 * Holds the single definitions of the ids that the header declares extern.
 */
#include "src/ServerGlobals.h"

int32_t g_server_id = 0;
int32_t g_game_id = 0;
