#include "Common/Tracer.h"

#include "Common/envelope.h"
#include "Common/func_log.h"
#include "Common/game_client.pb.h"

void Tracer::Init(vantor2::TcpHanlderWrapper*) {}

void Tracer::WriteLog(const std::string& sql) {
  proto::CProtoReqWriteLog request;
  request.set_sql(sql);
  Send("WriteLog", proto::ReqWriteLog, &request,
       "size:" + std::to_string(sql.size()) + ", sql:" + sql);
}

void Tracer::SendMsgToLogger(int cmd, const google::protobuf::Message* msg) {
  Send("SendMsgToLogger", cmd, msg,
       "cmd:" + std::to_string(cmd) + ", msg:" + (msg != nullptr ? msg->ShortDebugString() : ""));
}

void Tracer::Send(const char* caller, int cmd, const google::protobuf::Message* msg,
                  const std::string& what) {
  vantor2::Stream packet;
  if (!envelope::Pack(static_cast<int16_t>(cmd), envelope::LoggerHead(), msg, &packet)) {
    FLOG_AS(ERROR, caller) << "record does not fit one packet, not sent, " << what;
    return;
  }
  if (!send_ || !send_(packet)) {
    FLOG_AS(ERROR, caller) << "no gateway took the record, lost, " << what;
  }
}
