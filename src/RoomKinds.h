#pragma once
// The room kinds of this server by play type. The core library knows rooms only through
// RoomInterface; the server program registers each game's room class here at start-up (the
// core never includes a game's folder), and the room manager builds its pool through it.

#include <boost/asio/io_service.hpp>
#include <cstdint>
#include <functional>
#include <memory>

#include "Common/CfgReader/RoomCfg.h"
#include "Common/game_client.pb.h"
#include "src/RoomInterface.h"

class RoomTimer;

class RoomKinds {
 public:
  // Builds an idle room of the kind: number `roomid` (0 for a pooled room), its own copy of
  // `cfg`, on the event loop `ios`, arming its timers on `timer` (not owned; it must outlive
  // the room).
  using Maker = std::function<std::unique_ptr<RoomInterface>(
      int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios, RoomTimer* timer)>;
  // Checks the options of a room to be created: 0 when the kind accepts them, else the error
  // code to answer with.
  using OptionCheck = std::function<int32_t(const proto::CProtoPlayType& options)>;

  // Registers (or replaces) the kind of `play_type`; a null check accepts every option.
  static void Register(int play_type, Maker make, OptionCheck check);
  static void Unregister(int play_type);
  static bool Has(int play_type);

  // A new room of the kind, owned by the caller; null, with an ERROR line, when none is
  // registered.
  static std::unique_ptr<RoomInterface> Make(int play_type, int32_t roomid, const RoomInfo& cfg,
                                             boost::asio::io_service& ios, RoomTimer* timer);
  // The kind's answer to `options`; -1, with an ERROR line, when no kind is registered.
  static int32_t CheckOptions(int play_type, const proto::CProtoPlayType& options);
};
