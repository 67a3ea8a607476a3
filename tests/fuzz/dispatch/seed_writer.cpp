// Writes the seed corpus of the dispatch fuzzer into the folder given: one input per accepted
// command, whose single request, from a player seated at the open table, carries a message
// of the command's class with every required field set (numbers 1, texts "1"), so that it
// parses and reaches its handler. The room kinds take turns over the commands.
//
//   dispatch_seeds tests/fuzz/corpus/dispatch

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz_commands.h"
#include "fuzz_input.h"
#include "src/CommandTable.h"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

void FillRequired(Message* message) {
  const google::protobuf::Descriptor* type = message->GetDescriptor();
  const google::protobuf::Reflection* reflection = message->GetReflection();
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* field = type->field(i);
    if (!field->is_required()) continue;
    switch (field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32: reflection->SetInt32(message, field, 1); break;
      case FieldDescriptor::CPPTYPE_INT64: reflection->SetInt64(message, field, 1); break;
      case FieldDescriptor::CPPTYPE_UINT32: reflection->SetUInt32(message, field, 1); break;
      case FieldDescriptor::CPPTYPE_UINT64: reflection->SetUInt64(message, field, 1); break;
      case FieldDescriptor::CPPTYPE_DOUBLE: reflection->SetDouble(message, field, 1); break;
      case FieldDescriptor::CPPTYPE_FLOAT: reflection->SetFloat(message, field, 1); break;
      case FieldDescriptor::CPPTYPE_BOOL: reflection->SetBool(message, field, true); break;
      case FieldDescriptor::CPPTYPE_STRING: reflection->SetString(message, field, "1"); break;
      case FieldDescriptor::CPPTYPE_ENUM:
        reflection->SetEnum(message, field, field->enum_type()->value(0));
        break;
      case FieldDescriptor::CPPTYPE_MESSAGE:
        FillRequired(reflection->MutableMessage(message, field));
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 2;
  }
  const std::vector<int>& commands = dispatchfuzz::AcceptedCommands();
  for (size_t i = 0; i < commands.size(); ++i) {
    dispatchfuzz::Request request;
    request.sender = 1;
    request.command = commands[i];
    Message* prototype = nullptr;
    if (CommandTable::Find(request.command, &prototype) && prototype != nullptr) {
      std::unique_ptr<Message> message(prototype->New());
      FillRequired(message.get());
      message->SerializeToString(&request.body);
    }
    dispatchfuzz::FuzzInput input;
    input.kind_choice = static_cast<int>(i % 5);
    input.requests.push_back(request);
    const std::string path =
        std::string(argv[1]) + "/seed-" + std::to_string(request.command);
    std::ofstream(path, std::ios::binary) << dispatchfuzz::EncodeInput(input);
  }
  std::printf("wrote %zu seeds\n", commands.size());
  return 0;
}
