#include "harness/sql_capture.h"

#include <string>

#include "Common/Tracer.h"
#include "Common/game_client.pb.h"
#include "src/RoomClock.h"
#include "support/db_config.h"
#include "tools/delivery.h"
#include "vantor2/stream.h"

namespace roomtest {

SqlCapture::SqlCapture() {
  Tracer::getInstance()->SetSender([this](vantor2::Stream& packet) {
    const vantor2::NativeStream& native = packet.GetNativeStream();
    standin::Delivery delivery;
    proto::CProtoReqWriteLog log;
    Record record;
    const bool read =
        standin::ReadDelivery(std::string(native.buffer_, native.GetSize()), &delivery);
    // The logger also takes the analytics events (a room opened), which are no records.
    if (read && delivery.cmd == proto::NotifyActionEvent) return true;
    if (!read || delivery.cmd != proto::ReqWriteLog || !delivery.As(&log)) {
      record.error = "not an SQL record, cmd " + std::to_string(delivery.cmd);
    } else {
      record.sql = log.sql();
      if (connected_ && clock_ != nullptr && clock_->WallNow() != stamped_) {
        stamped_ = clock_->WallNow();
        runner_.Run("SET timestamp = " + std::to_string(stamped_));
      }
      record.error = connected_ ? runner_.Run(log.sql()) : "no database connected";
    }
    records_.push_back(std::move(record));
    return true;
  });
}

SqlCapture::~SqlCapture() { Tracer::getInstance()->SetSender(nullptr); }

bool SqlCapture::Connect(std::string* error, const std::string& database) {
  testsupport::ServiceEndpoints endpoints;
  if (!testsupport::ServiceEndpoints::Load(&endpoints, error)) return false;
  DBConfig_type config = testsupport::GameDbConfig(endpoints);
  if (!database.empty()) config.db = database;
  connected_ = runner_.Connect(config, error);
  return connected_;
}

std::vector<std::string> SqlCapture::Statements() const {
  std::vector<std::string> out;
  for (const Record& r : records_) out.push_back(r.sql);
  return out;
}

std::vector<std::string> SqlCapture::Errors() const {
  std::vector<std::string> out;
  for (const Record& r : records_) {
    if (!r.error.empty()) out.push_back(r.error + " | " + r.sql);
  }
  return out;
}

std::string SqlCapture::Failures() const {
  std::string out;
  for (const std::string& line : Errors()) out += line + "\n";
  return out;
}

}  // namespace roomtest
