/*
 * Builds binary log records and sends them over the gateway link. Each Write method starts from
 * NewRecord, adds its fields in a fixed order and ends with Send, which appends the time and
 * closes the stream. NewRecord is static and needs no link, so other code can build records with
 * the same head.
 */
#include "plugin/EventLogger.h"

#include "Common/func_log.h"
#include "vantor2/stream.h"
#include "vantor2/tcphandler_wrapper.h"

vantor2::Stream EventLogger::NewRecord(int16_t request) {
  vantor2::Stream record(kCmdLoggerSession);
  record.Write(kSessionTypeLogger);
  record.Write(int32_t{0});
  record.Write(request);
  return record;
}

void EventLogger::WriteGoldLog(uid_type mid, chips_type gold_incr, chips_type new_gold_amount,
                               int type) {
  vantor2::Stream record = NewRecord(kWriteGoldLog);
  // The casts fix the width of each field on the wire, whatever uid_type and chips_type are;
  // changing one changes the record's layout.
  record.Write(static_cast<uint32_t>(mid));
  record.Write(static_cast<int64_t>(gold_incr));
  record.Write(static_cast<int64_t>(new_gold_amount));
  record.Write(static_cast<int32_t>(type));
  Send(record, mid);
}

void EventLogger::WriteIngotLog(uid_type mid, chips_type ingot_incr, chips_type new_ingot_amount,
                                chips_type gold_incr, chips_type new_gold_amount, int type,
                                uid_type omid) {
  vantor2::Stream record = NewRecord(kWriteIngotLog);
  record.Write(static_cast<uint32_t>(mid));
  record.Write(static_cast<uint32_t>(omid));
  record.Write(static_cast<int64_t>(ingot_incr));
  record.Write(static_cast<int64_t>(new_ingot_amount));
  record.Write(static_cast<int64_t>(gold_incr));
  record.Write(static_cast<int64_t>(new_gold_amount));
  record.Write(static_cast<int32_t>(type));
  Send(record, mid);
}

void EventLogger::Send(vantor2::Stream& record, uid_type mid) {
  // The time is the last field, so it must be written before End. The record is closed even
  // without a link, and the log line then gives its finished size.
  record.Write(static_cast<int32_t>(clock_->WallNow()));
  record.End();
  if (gateway_connector_ == nullptr) {
    FLOG(ERROR) << "no link, dropped record of mid:=" << mid
                << ", bytes:=" << record.GetNativeStream().GetSize();
    return;
  }
  gateway_connector_->SendTo(record.GetNativeStream());
}
