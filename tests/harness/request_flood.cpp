/*
 * Measures how many log lines a repeated client request causes and holds the count to a limit.
 * ExpectEveryFloodQuiet walks the command table, builds the smallest valid request for a command
 * with a body and passes it to the test's callback, which can send it through Flood. Flood counts
 * what is logged while its own capture lives. EnsureAccounts stands apart and prepares the
 * players' database rows before such a run.
 */
#include "harness/request_flood.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>
#include <gtest/gtest.h>

#include <string>

#include "harness/data_layer_connection.h"
#include "src/CommandTable.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"
#include "src/RoomInterface.h"
#include "support/log_capture.h"

namespace roomtest {

namespace {

void FillRequired(google::protobuf::Message* msg) {
  const google::protobuf::Descriptor* type = msg->GetDescriptor();
  const google::protobuf::Reflection* fields = msg->GetReflection();
  for (int i = 0; i < type->field_count(); ++i) {
    const google::protobuf::FieldDescriptor* field = type->field(i);
    // Optional and repeated fields stay unset, which keeps the message at the least a strict parse
    // accepts.
    if (!field->is_required()) continue;
    if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) {
      // MutableMessage marks the nested message present even when it has no required fields of its
      // own.
      FillRequired(fields->MutableMessage(msg, field));
      continue;
    }
    // Setting a field to what it reads already marks it present.
    switch (field->cpp_type()) {
      case google::protobuf::FieldDescriptor::CPPTYPE_INT32:
        fields->SetInt32(msg, field, fields->GetInt32(*msg, field));
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
        fields->SetInt64(msg, field, fields->GetInt64(*msg, field));
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_UINT32:
        fields->SetUInt32(msg, field, fields->GetUInt32(*msg, field));
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_UINT64:
        fields->SetUInt64(msg, field, fields->GetUInt64(*msg, field));
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_DOUBLE:
        fields->SetDouble(msg, field, fields->GetDouble(*msg, field));
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_FLOAT:
        fields->SetFloat(msg, field, fields->GetFloat(*msg, field));
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_BOOL:
        fields->SetBool(msg, field, fields->GetBool(*msg, field));
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_ENUM:
        fields->SetEnum(msg, field, fields->GetEnum(*msg, field));
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
        fields->SetString(msg, field, fields->GetString(*msg, field));
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE:
        break;
    }
  }
}

}  // namespace

std::unique_ptr<google::protobuf::Message> WellFormed(const google::protobuf::Message& prototype) {
  std::unique_ptr<google::protobuf::Message> msg(prototype.New());
  FillRequired(msg.get());
  return msg;
}

FloodLines Flood(const std::function<void()>& send, int copies) {
  constexpr int kLinesShown = 12;
  testsupport::LogCapture log;
  for (int i = 0; i < copies; ++i) send();
  FloodLines lines;
  for (const testsupport::LogCapture::Entry& entry : log.Reports()) {
    if (entry.severity >= google::GLOG_ERROR) ++lines.errors;
    // The total counts on after the text stops: 100 lines give a total of 100 and a dump of the
    // first 12.
    if (++lines.total <= kLinesShown) lines.dump += entry.message + "\n";
  }
  return lines;
}

FloodLines Flood(MessageDriver& driver, PlayerInterface* player, int cmd,
                 const google::protobuf::Message* msg, int copies) {
  return Flood(
      [&] {
        if (msg != nullptr) {
          driver.Send(player, cmd, *msg);
        } else {
          // The driver takes its message by reference, so a request without a body has to go to
          // the room directly.
          player->GetRoomObject()->OnMessage(player, cmd, nullptr);
        }
      },
      copies);
}

void ExpectEveryFloodQuiet(
    const std::function<FloodLines(int cmd, google::protobuf::Message* request)>& flood,
    const std::function<bool(int cmd)>& wanted) {
  for (int cmd : CommandTable::Commands()) {
    google::protobuf::Message* prototype = nullptr;
    // A command that Find accepts while leaving the prototype null has no body, and its flood gets
    // a null request.
    if (CommandTable::IsServerOnly(cmd) || !CommandTable::Find(cmd, &prototype)) continue;
    if (wanted && !wanted(cmd)) continue;
    SCOPED_TRACE("command " + std::to_string(cmd));
    const std::unique_ptr<google::protobuf::Message> request =
        prototype == nullptr ? nullptr : WellFormed(*prototype);
    const FloodLines lines = flood(cmd, request.get());
    // An expectation rather than an assertion, so one noisy command does not keep the rest from
    // being tried.
    EXPECT_LE(lines.total, RefusalLine::kLinesPerMinute) << lines.dump;
    EXPECT_EQ(0, lines.errors) << lines.dump;
  }
}

void EnsureAccounts(const std::vector<uint32_t>& mids) {
  std::string rows;
  for (uint32_t mid : mids) {
    // Mids 7 and 9 give (7, 'flood'),(9, 'flood').
    rows += std::string(rows.empty() ? "" : ",") + "(" + std::to_string(mid) + ", 'flood')";
  }
  // An empty list sends nothing, as VALUES without a row is a syntax error. IGNORE skips a row
  // whose key is taken, so existing accounts keep their data and parallel inserts do not fail on
  // it.
  if (!rows.empty()) DataLayerExec("INSERT IGNORE INTO `user` (`Id`, `Nike`) VALUES " + rows);
}

}  // namespace roomtest
