/*
 * Takes the log records sent through Tracer, runs them on a database once connected, and keeps
 * each text with the error it met. Captures nest: the newest receives a record and hands it to the
 * one before it, so they must be destroyed in reverse order of creation. Errors are stored, not
 * raised, and a test reads them afterwards.
 */
#include "harness/sql_capture.h"

#include <string>
#include <utility>

#include "Common/Tracer.h"
#include "Common/game_client.pb.h"
#include "src/RoomClock.h"
#include "support/db_config.h"
#include "tools/delivery.h"
#include "vantor2/stream.h"

namespace roomtest {

namespace {

// The capture that takes the records now; null when none lives.
SqlCapture*& Taking() {
  static SqlCapture* taking = nullptr;
  return taking;
}

}  // namespace

SqlCapture::SqlCapture() : previous_(Taking()) {
  Taking() = this;
  // The sender captures nothing and asks Taking() at each packet, so it still serves the outer
  // capture after an inner one has gone.
  Tracer::getInstance()->SetSender([](vantor2::Stream& packet) {
    const vantor2::NativeStream& native = packet.GetNativeStream();
    standin::Delivery delivery;
    proto::CProtoReqWriteLog log;
    const bool read =
        standin::ReadDelivery(std::string(native.buffer_, native.GetSize()), &delivery);
    // The logger also takes the analytics events (a room opened), which are no records.
    if (read && delivery.cmd == proto::NotifyActionEvent) return true;
    if (!read || delivery.cmd != proto::ReqWriteLog || !delivery.As(&log)) {
      Taking()->Take("", "not an SQL record, cmd " + std::to_string(delivery.cmd));
    } else {
      Taking()->Take(log.sql(), "");
    }
    return true;
  });
}

SqlCapture::~SqlCapture() {
  Taking() = previous_;
  if (previous_ == nullptr) Tracer::getInstance()->SetSender(nullptr);
}

void SqlCapture::Take(std::string sql, std::string error) {
  // Handed on before the name is cut out, so the outer capture gets the statement as sent and
  // applies its own settings.
  if (previous_ != nullptr) previous_->Take(sql, error);
  // An empty name would match everywhere and loop forever. With x. as the name, INSERT INTO x.t
  // becomes INSERT INTO t, and the search goes on from the cut.
  for (size_t at = named_.empty() ? std::string::npos : sql.find(named_); at != std::string::npos;
       at = sql.find(named_, at)) {
    sql.erase(at, named_.size());
  }
  if (error.empty()) {
    // The session timestamp makes NOW() in a record follow the test's clock; it is sent again only
    // when the wall time has changed.
    if (connected_ && clock_ != nullptr && clock_->WallNow() != stamped_) {
      stamped_ = clock_->WallNow();
      runner_.Run("SET timestamp = " + std::to_string(stamped_));
    }
    error = connected_ ? runner_.Run(sql) : "no database connected";
  }
  records_.push_back(Record{std::move(sql), std::move(error)});
}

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
