// The game server with the stand-in room as the hold'em room kind, for the end-to-end tests and
// the scripted local run while the game rooms are not part of the build.

#include "e2e/server/test_server.h"

#include <memory>
#include <string>

#include "Common/Tracer.h"
#include "harness/stand_in_room.h"
#include "server/ServerProgram.h"
#include "src/RecordWorker.h"
#include "src/RoomKinds.h"
#include "vantor2/mysql_wrapper.h"

namespace {

// kRecordAfterReadCmd: the read on the worker, then the record.
int RecordAfterRead(PlayerInterface*, int cmd, google::protobuf::Message*) {
  if (cmd != e2e::kRecordAfterReadCmd) return -1;
  static int asked = 0;
  const int n = ++asked;
  RecordWorker::Get().Post("e2e_record", [n](Database& db) {
    RecordWorker::Result result;
    std::unique_ptr<IQueryResult> rows(
        db.PQuery(std::string("SELECT COUNT(*) FROM `") + e2e::kRecordReadTable + "`"));
    if (rows == nullptr) result.error = db.GetLastError();
    result.then = [n] { Tracer::getInstance()->WriteLog(e2e::kRecordText + std::to_string(n)); };
    return result;
  });
  return 0;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  RoomKinds::Register(
      23,
      [](int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios, RoomTimer* timer) {
        auto room = std::make_unique<roomtest::StandInRoom>(roomid, cfg, ios, timer);
        room->on_message = &RecordAfterRead;
        return std::unique_ptr<RoomInterface>(std::move(room));
      },
      // A table has at most nine seats, as a hold'em table.
      [](const proto::CProtoPlayType& options) {
        return options.m_comm().m_playercount() > 9 ? -82 : 0;
      });
  return RunServer(argv[0]);
}
