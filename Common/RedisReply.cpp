/*
 * Turns hiredis's reply tree into Reply values that own their data, and renders them as text.
 * FromHiredis copies recursively and frees nothing, so the caller still owns the hiredis reply.
 */
#include "Common/RedisReply.h"

#include <hiredis/hiredis.h>

namespace redis {

Reply Reply::Integer(int64_t value) {
  Reply reply(Type::kInteger, "");
  reply.integer_ = value;
  return reply;
}

Reply Reply::Array(std::vector<Reply> elements) {
  Reply reply(Type::kArray, "");
  reply.elements_ = std::move(elements);
  return reply;
}

Reply Reply::FromHiredis(const redisReply* reply) {
  if (reply == nullptr) return Reply();
  switch (reply->type) {
    case REDIS_REPLY_STRING:
      // Built from the length, not up to a terminator, since a bulk string may hold zero bytes.
      return String(std::string(reply->str, reply->len));
    case REDIS_REPLY_STATUS:
      return Status(std::string(reply->str, reply->len));
    case REDIS_REPLY_ERROR:
      return Error(std::string(reply->str, reply->len));
    case REDIS_REPLY_INTEGER:
      return Integer(reply->integer);
    case REDIS_REPLY_ARRAY: {
      std::vector<Reply> elements;
      elements.reserve(reply->elements);
      for (size_t i = 0; i < reply->elements; ++i) {
        // A null element becomes a null Reply rather than being skipped, so positions match the
        // server's array.
        elements.push_back(FromHiredis(reply->element[i]));
      }
      return Array(std::move(elements));
    }
    default:
      // Nil replies end here, as do types not listed above.
      return Reply();
  }
}

std::string Reply::ToString() const {
  switch (type_) {
    case Type::kNull:
      return "(nil)";
    case Type::kInteger:
      return std::to_string(integer_);
    case Type::kArray: {
      std::string out;
      for (const Reply& element : elements_) out += element.ToString();
      return out;
    }
    default:
      return text_;
  }
}

// Looks at direct elements only; strings inside a nested array are not collected.
void Reply::AppendStrings(std::vector<std::string>* out) const {
  for (const Reply& element : elements_) {
    if (element.IsString()) out->push_back(element.AsString());
  }
}

}  // namespace redis
