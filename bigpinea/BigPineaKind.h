#pragma once
// The Big Pineapple room as a room kind of the server: the server program registers it at
// start-up, and the room manager then builds the pool of play type 25 through it.

// Fills the room's per-play-type table and registers play type 25 with its maker and its
// creation-option check (replacing an earlier registration). Call before the room manager
// builds its pool.
void RegisterBigPineaRoom();
