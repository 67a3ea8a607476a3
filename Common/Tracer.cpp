/*
 * Packs each record for the logger and hands it to the send_ callback. WriteLog wraps its text in
 * a request, SendMsgToLogger takes a ready message, and both go through Send, whose Outcome tells
 * them whether to log the record, pass it to Lost or do nothing. While holding_ is set, Send
 * queues refused records in held_, and tries to drain that queue through OfferHeld before offering
 * a newer one.
 */
#include "Common/Tracer.h"

#include "Common/envelope.h"
#include "Common/func_log.h"
#include "Common/game_client.pb.h"
#include "google/protobuf/io/coded_stream.h"
#include "vantor2/stream.h"

Tracer::Tracer() = default;
Tracer::~Tracer() = default;

void Tracer::Init(vantor2::TcpHanlderWrapper*) {}

void Tracer::WriteLog(const std::string& sql) {
  proto::CProtoReqWriteLog request;
  request.set_sql(sql);
  switch (Send(proto::ReqWriteLog, &request)) {
    case Outcome::kTooLarge:
      FLOG_AS(ERROR, "WriteLog") << "record does not fit one packet, not sent, size:"
                                 << sql.size() << ", sql:" << sql;
      break;
    case Outcome::kNoGateway:
      Lost("WriteLog", "size:" + std::to_string(sql.size()));
      break;
    case Outcome::kSent:
      break;
  }
}

void Tracer::SendMsgToLogger(int cmd, const google::protobuf::Message* msg) {
  switch (Send(cmd, msg)) {
    case Outcome::kTooLarge:
      FLOG_AS(ERROR, "SendMsgToLogger") << "record does not fit one packet, not sent, cmd:" << cmd
                                        << ", msg:" << (msg != nullptr ? msg->ShortDebugString() : "");
      break;
    case Outcome::kNoGateway:
      Lost("SendMsgToLogger", "cmd:" + std::to_string(cmd));
      break;
    case Outcome::kSent:
      break;
  }
}

size_t Tracer::LongestRecord() {
  // The packet: its header, the routing head's block, then the message's block, which holds
  // the statement as field 1 (a tag byte, the length as a varint, the text).
  static const size_t longest = [] {
    const size_t blocks = vantor2::PACKET_BUFFER_SIZE - vantor2::Stream::PACKET_HEADER_SIZE -
                          2 * sizeof(uint32_t) - envelope::LoggerHead().ByteSizeLong();
    // One byte goes to the field's tag. The length prefix is sized for the whole room, which is
    // longer than the text, so it never reserves too little: a room of 8000 gives a 2-byte prefix
    // and 7998 bytes of text.
    const uint32_t room = static_cast<uint32_t>(blocks - 1);
    return room - google::protobuf::io::CodedOutputStream::VarintSize32(room);
  }();
  return longest;
}

void Tracer::HoldUntilSent() { holding_ = true; }

void Tracer::SendHeld() {
  if (OfferHeld()) holding_ = false;
}

bool Tracer::OfferHeld() {
  while (!held_.empty()) {
    vantor2::Stream packet;
    // The result needs no check, since Send queues a record only after packing the same command
    // and message successfully.
    envelope::Pack(static_cast<int16_t>(held_.front().cmd), envelope::LoggerHead(),
                   held_.front().msg.get(), &packet);
    if (!send_ || !send_(packet)) return false;
    // Removed only once taken, so a refused record stays at the front and the order holds.
    held_.pop_front();
  }
  return true;
}

Tracer::Outcome Tracer::Send(int cmd, const google::protobuf::Message* msg) {
  vantor2::Stream packet;
  if (!envelope::Pack(static_cast<int16_t>(cmd), envelope::LoggerHead(), msg, &packet)) {
    return Outcome::kTooLarge;
  }
  if (holding_) {
    // The first record a gateway takes, after every one waiting, ends the holding.
    if (OfferHeld() && send_ && send_(packet)) {
      holding_ = false;
      return Outcome::kSent;
    }
    if (held_.size() < kMostHeld) {
      std::unique_ptr<google::protobuf::Message> copy;
      if (msg != nullptr) {
        // The caller keeps its message, so the queue needs its own copy; New() makes one of the
        // same concrete type.
        copy.reset(msg->New());
        copy->CopyFrom(*msg);
      }
      held_.push_back(Held{cmd, std::move(copy)});
      return Outcome::kSent;
    }
  }
  if (!send_ || !send_(packet)) return Outcome::kNoGateway;
  if (lost_ > 0) {
    FLOG(ERROR) << "a gateway takes the records again, lost while none did:" << lost_;
    lost_ = 0;
  }
  return Outcome::kSent;
}

void Tracer::Lost(const char* caller, const std::string& what) {
  // With three losses in a row, the first writes a line, the others only count, and the next
  // direct send that succeeds reports 3 and resets the count.
  if (lost_++ > 0) return;
  FLOG_AS(ERROR, caller) << "no gateway took the record, lost, " << what
                         << "; the records lost are counted until a gateway takes them again";
}
