#pragma once
// The hundred-player room as the server's room kind of play type 26.

// Prepares the class's per-play-type table and registers the kind with RoomKinds; the server
// program calls it once at start-up, before the room manager builds its pool.
void RegisterHundredRoomKind();
