/*
 * Sets up the shared play table before registering the room's maker; each call of the maker builds
 * a new room that the caller owns.
 */
#include "bigpinea/BigPineaKind.h"

#include <memory>

#include "bigpinea/BigPineaRoom.h"
#include "src/RoomKinds.h"

void RegisterBigPineaRoom() {
  BigPineaRoom::InitGlobalPlayCfg();
  RoomKinds::Register(
      BigPineaRoom::kPlayType,
      [](int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios, RoomTimer* timer) {
        return std::unique_ptr<RoomInterface>(new BigPineaRoom(roomid, cfg, ios, timer));
      },
      &BigPineaRoom::CheckCreateOptions);
}
