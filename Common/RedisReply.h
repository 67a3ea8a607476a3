#pragma once
// One Redis reply, owned and independent of the protocol library that parsed it.

#include <cstdint>
#include <string>
#include <vector>

struct redisReply;

namespace redis {

class Reply {
 public:
  enum class Type { kNull, kString, kStatus, kError, kInteger, kArray };

  Reply() = default;  // a null reply
  static Reply String(std::string text) { return Reply(Type::kString, std::move(text)); }
  static Reply Status(std::string text) { return Reply(Type::kStatus, std::move(text)); }
  static Reply Error(std::string text) { return Reply(Type::kError, std::move(text)); }
  static Reply Integer(int64_t value);
  static Reply Array(std::vector<Reply> elements);
  // A deep copy of a reply parsed by hiredis; null for a null pointer.
  static Reply FromHiredis(const redisReply* reply);

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::kNull; }
  bool IsString() const { return type_ == Type::kString; }  // a bulk string
  bool IsStatus() const { return type_ == Type::kStatus; }
  bool IsError() const { return type_ == Type::kError; }
  bool IsInteger() const { return type_ == Type::kInteger; }
  bool IsArray() const { return type_ == Type::kArray; }

  // The bytes of a string, the text of a status or an error; empty otherwise.
  const std::string& AsString() const { return text_; }
  // The value of an integer reply; 0 otherwise.
  int64_t AsInteger() const { return integer_; }
  // The elements of an array reply; empty otherwise.
  const std::vector<Reply>& AsArray() const { return elements_; }

  // The reply as a log line shows it: texts as they are, a null reply as "(nil)", an
  // integer as its number, an array as its elements run together.
  std::string ToString() const;

  // The text of every bulk-string element of an array reply, appended to `out` in order;
  // other elements are skipped.
  void AppendStrings(std::vector<std::string>* out) const;

 private:
  Reply(Type type, std::string text) : type_(type), text_(std::move(text)) {}

  Type type_ = Type::kNull;
  std::string text_;
  int64_t integer_ = 0;
  std::vector<Reply> elements_;
};

}  // namespace redis
