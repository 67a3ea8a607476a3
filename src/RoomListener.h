#pragma once
// How a room tells the rest of the server what happens in it: it builds a context on its stack
// and hands it, with an event number, to every listener registered on it, in registration order,
// synchronously. On every pooled room the robot manager listens first and the room manager
// second.

#include <cstdint>
#include <string>
#include <utility>

class RoomInterface;
class PlayerInterface;

class RoomListener {
 public:
  enum event_type {
    GAME_OVER = 0,             // a session ended (not raised when the server stops)
    CREATE_ROOM = 1,           // a pooled room opened
    ENTER_ROOM = 2,            // declared; no room raises it
    LEAVE_ROOM = 3,            // a player left (context: the player)
    GAME_START = 4,            // a hand or round started
    PLAYER_OPERATE = 5,        // declared; no room raises it
    HU_PAI = 6,                // declared; no room raises it
    PLAYER_SITDOWN_EVENT = 7,  // declared; no room raises it
    PLAYER_SITUP_EVENT = 8,    // declared; no room raises it
    PLAYER_WIN = 9,            // declared; no room raises it
    REQ_ROBOT = 10,            // the room wants param_ robots
    PLAYER_SITDOWN = 11,       // a player sat down (context: the player)
    PLAYER_SITUP = 12,         // a player stood up (context: the player)
    Modify_APPLY = 13,         // a buy-in application was made, answered or expired
    REQ_ROBOT_OFFICIAL = 14,   // an official room wants param_ robots buying in param2_
  };

  // One raised event. Lives on the raising operation's stack until Signal returns: a listener
  // must not keep it. Derived contexts may carry more.
  class Context {
   public:
    Context(RoomInterface* room, PlayerInterface* player, int param, int param2,
            std::string str_param)
        : room_(room),
          player_(player),
          param_(param),
          param2_(param2),
          str_param_(std::move(str_param)) {}
    virtual ~Context() = default;

    RoomInterface* room_;      // the raising room; never null
    PlayerInterface* player_;  // the player concerned, or null
    int param_;
    int param2_;
    std::string str_param_;
  };

  virtual ~RoomListener() = default;

  // Handles one event; a listener ignores the numbers it does not handle. It may call back
  // into the raising room, which is in a consistent state while it signals.
  virtual void OnEvent(int32_t event, Context* ctx) = 0;
};
