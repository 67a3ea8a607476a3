// The game server with the stand-in room as the hold'em room kind, for the end-to-end tests and
// the scripted local run while the game rooms are not part of the build.

#include <memory>

#include "harness/stand_in_room.h"
#include "server/ServerProgram.h"
#include "src/RoomKinds.h"

int main(int /*argc*/, char** argv) {
  RoomKinds::Register(
      23,
      [](int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios, RoomTimer* timer) {
        return std::unique_ptr<RoomInterface>(new roomtest::StandInRoom(roomid, cfg, ios, timer));
      },
      // A table has at most nine seats, as a hold'em table.
      [](const proto::CProtoPlayType& options) {
        return options.m_comm().m_playercount() > 9 ? -82 : 0;
      });
  return RunServer(argv[0]);
}
