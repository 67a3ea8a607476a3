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
  if (gateway_connector_ == nullptr) {
    FLOG(ERROR) << "no link, mid:=" << mid << ", gold_incr:=" << gold_incr
                << ", new_gold_amount:=" << new_gold_amount << ", type:=" << type;
    return;
  }
  vantor2::Stream record = NewRecord(kWriteGoldLog);
  record.Write(static_cast<uint32_t>(mid));
  record.Write(static_cast<int64_t>(gold_incr));
  record.Write(static_cast<int64_t>(new_gold_amount));
  record.Write(static_cast<int32_t>(type));
  record.Write(static_cast<int32_t>(clock_->WallNow()));
  record.End();
  gateway_connector_->SendTo(record.GetNativeStream());
}

void EventLogger::WriteIngotLog(uid_type mid, chips_type ingot_incr, chips_type new_ingot_amount,
                                chips_type gold_incr, chips_type new_gold_amount, int type,
                                uid_type omid) {
  if (gateway_connector_ == nullptr) {
    FLOG(ERROR) << "no link, mid:=" << mid << ", omid:=" << omid << ", ingot_incr:=" << ingot_incr
                << ", new_ingot_amount:=" << new_ingot_amount << ", gold_incr:=" << gold_incr
                << ", new_gold_amount:=" << new_gold_amount << ", type:=" << type;
    return;
  }
  vantor2::Stream record = NewRecord(kWriteIngotLog);
  record.Write(static_cast<uint32_t>(mid));
  record.Write(static_cast<uint32_t>(omid));
  record.Write(static_cast<int64_t>(ingot_incr));
  record.Write(static_cast<int64_t>(new_ingot_amount));
  record.Write(static_cast<int64_t>(gold_incr));
  record.Write(static_cast<int64_t>(new_gold_amount));
  record.Write(static_cast<int32_t>(type));
  record.Write(static_cast<int32_t>(clock_->WallNow()));
  record.End();
  gateway_connector_->SendTo(record.GetNativeStream());
}
