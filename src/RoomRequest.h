#pragma once
// The request of a room command as the type registered for the command. The dispatch parses
// every request into that type before a room sees it; a missing or foreign message is a
// programming fault, logged and refused rather than followed.

#include <google/protobuf/message.h>

#include "Common/func_log.h"

// `msg` as a T; null, after an ERROR line under `caller`, when it is null or not a T.
template <typename T>
T* RequestAs(google::protobuf::Message* msg, const char* caller) {
  T* request = dynamic_cast<T*>(msg);
  if (request == nullptr) {
    FLOG_AS(ERROR, caller) << "request is not " << T::descriptor()->full_name()
                           << ", got:" << (msg ? msg->GetTypeName() : "null");
  }
  return request;
}
