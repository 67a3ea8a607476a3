/*
 * Converts between a protobuf message and a JSON array without field names, using the message's
 * descriptor and reflection, so one pair of functions serves different message types. Both walk
 * the fields in descriptor order. A message survives the round trip only if each of its fields is
 * singular and an int32, int64 or string: ToJson adds nothing for other fields, while ToMessage
 * expects field_count elements and takes element i for field i.
 */
#include "db/ProtoJson.h"

#include <glog/logging.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "db/JsonText.h"

using google::protobuf::FieldDescriptor;

Json::Value& ToJson(const google::protobuf::Message& message, Json::Value& value) {
  const auto* descriptor = message.GetDescriptor();
  const auto* reflection = message.GetReflection();
  Json::Value array(Json::arrayValue);
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const FieldDescriptor* field = descriptor->field(i);
    if (field->is_repeated()) continue;
    switch (field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        array.append(reflection->GetInt32(message, field));
        break;
      case FieldDescriptor::CPPTYPE_INT64:
        array.append(static_cast<Json::Int64>(reflection->GetInt64(message, field)));
        break;
      case FieldDescriptor::CPPTYPE_STRING:
        array.append(reflection->GetString(message, field));
        break;
      default:
        break;
    }
  }
  // Assigned whole, so anything `value` held before is gone.
  value = array;
  return value;
}

int ToMessage(const Json::Value& value, google::protobuf::Message& message) {
  const auto* descriptor = message.GetDescriptor();
  const auto* reflection = message.GetReflection();
  if (!value.isArray() || static_cast<int>(value.size()) != descriptor->field_count()) return -1;
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const FieldDescriptor* field = descriptor->field(i);
    if (field->is_repeated()) continue;
    const Json::Value& element = value[i];
    const char* error = nullptr;
    switch (field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        // The range is checked too: 3000000000 is refused for an int32 field but fits an int64.
        if (element.isInt()) {
          reflection->SetInt32(&message, field, element.asInt());
        } else {
          error = "value is not an int32";
        }
        break;
      case FieldDescriptor::CPPTYPE_INT64:
        if (element.isInt64()) {
          reflection->SetInt64(&message, field, element.asInt64());
        } else {
          error = "value is not an int64";
        }
        break;
      case FieldDescriptor::CPPTYPE_STRING:
        // The number 42 given for a string field becomes the text 42.
        reflection->SetString(&message, field,
                              element.isString() ? element.asString() : jsontext::Write(element));
        break;
      default:
        break;
    }
    if (error != nullptr) {
      LOG(ERROR) << "ToMessage, err:=" << error << ", json:=" << jsontext::Write(value)
                 << ", index:=" << i;
      return -1;
    }
  }
  return 0;
}
