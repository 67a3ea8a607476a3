/*
 * Sets up the class-wide play configuration first, then registers a maker that builds one
 * heap-allocated hundred-player room per call.
 */
#include "hundred/HundredRoomKind.h"

#include <memory>

#include "hundred/HundredRoom.h"
#include "src/RoomKinds.h"

void RegisterHundredRoomKind() {
  HundredRoom::InitGlobalPlayCfg();
  RoomKinds::Register(
      HundredRoom::kPlayType,
      [](int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios, RoomTimer* timer) {
        return std::make_unique<HundredRoom>(roomid, cfg, ios, timer);
      },
      nullptr);
}
