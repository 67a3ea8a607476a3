#pragma once
// The hold'em (23) and Omaha (24) room kinds: the server program registers them at start-up.

#include <cstdint>

#include "Common/game_client.pb.h"

// Fills the variant table and registers both kinds with RoomKinds, each with
// CheckDeZhouOptions as its creation-option check.
void RegisterDeZhouRoomKinds();

// 0 when a hold'em or Omaha room can be opened on `options`; ERROR_SETTING_INFO (-82) when
// not: a small blind not above 0 (in tenths) or not a finite number, an ante below 0 or not a
// finite number, a fee rate outside 0 to 100, a game time outside 1 minute to a week, buy-in
// multiples not finite, a minimum not above 0 or above the maximum, a fraction in a gold
// room.
int32_t CheckDeZhouOptions(const proto::CProtoPlayType& options);
