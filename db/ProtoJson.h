#pragma once
// A protobuf message in a compact positional JSON form: an array holding the message's
// int32, int64 and string fields in declaration order, without names. For records cached
// as text whose reader knows the message type.

#include <json/value.h>

namespace google::protobuf {
class Message;
}

// Fills `value` with the array of `message`'s int32, int64 and string fields (unset ones
// give their defaults; fields of other types give no element) and returns it.
Json::Value& ToJson(const google::protobuf::Message& message, Json::Value& value);

// Sets `message`'s int32, int64 and string fields from the array `value`. 0; -1 when
// `value` is not an array of one element per field of the message, or an element does
// not fit its field (logged; the fields before it keep their new values). A string field
// takes a non-string element as its compact JSON text.
int ToMessage(const Json::Value& value, google::protobuf::Message& message);
