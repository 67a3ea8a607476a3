/*
 * Turns Redis replies into failure reasons, an empty string meaning success. A command sent alone
 * is judged by its one reply. In a transaction MULTI, the answer to each queued command and EXEC
 * are judged in turn, and the single-command check then reads each element of EXEC's array. A
 * Tally takes the reasons with their keys and condenses them into one line.
 */
#include "src/money/TableFundReplies.h"

#include <algorithm>

namespace {

// The kind is tested before the text, so a string reply that happens to read "OK" does not pass
// for a status.
bool IsStatus(const redis::Reply& reply, const char* text) {
  return reply.IsStatus() && reply.AsString() == text;
}

const char* KindOf(const redis::Reply& reply) {
  switch (reply.type()) {
    case redis::Reply::Type::kNull:
      return "null";
    case redis::Reply::Type::kString:
      return "string";
    case redis::Reply::Type::kStatus:
      return "status";
    case redis::Reply::Type::kError:
      return "error";
    case redis::Reply::Type::kInteger:
      return "integer";
    case redis::Reply::Type::kArray:
      return "array";
  }
  return "unknown";
}

// A reply of another kind or text than the one expected; `to` tells what it answered ("" for
// the record's own command).
std::string Unexpected(const redis::Reply& reply, const std::string& to = "") {
  std::string text = std::string("unexpected ") + KindOf(reply) + " reply" + to;
  if (reply.IsArray()) return text + " of " + std::to_string(reply.AsArray().size()) + " elements";
  if (reply.IsNull()) return text;
  return text + ": " + reply.ToString();
}

}  // namespace

std::string TableFundReplies::WhyNot(const redis::Reply& reply, bool remove) {
  if (reply.IsError()) return reply.AsString();
  // Any integer will do for a removal: DEL answers 0 for a key that was not there, and the record
  // is gone all the same.
  if (remove ? reply.IsInteger() : IsStatus(reply, "OK")) return "";
  return Unexpected(reply);
}

std::vector<std::string> TableFundReplies::WhyNotInTransaction(
    const std::vector<redis::Reply>& replies, const std::vector<bool>& removes) {
  const size_t count = removes.size();
  // Needs at least MULTI's and EXEC's replies, since front() and back() of an empty vector are
  // undefined.
  const redis::Reply& multi = replies.front();
  const redis::Reply& exec = replies.back();
  std::string multi_why;  // MULTI not taken: nothing after it went as it should
  if (multi.IsError()) {
    multi_why = multi.AsString();
  } else if (!IsStatus(multi, "OK")) {
    multi_why = Unexpected(multi, " to MULTI");
  }
  std::string exec_why;  // no reply of each command from EXEC
  if (exec.IsError()) {
    exec_why = exec.AsString();
  } else if (exec.IsNull()) {
    exec_why = "transaction discarded";
  } else if (!exec.IsArray()) {
    exec_why = Unexpected(exec, " to EXEC");
  } else if (exec.AsArray().size() != count) {
    exec_why = "transaction answered " + std::to_string(exec.AsArray().size()) + " replies for " +
               std::to_string(count) + " commands";
  }
  std::vector<std::string> reasons(count);
  for (size_t n = 0; n < count; ++n) {
    // Shifted by one to step over MULTI's reply: record 0 is answered by replies[1].
    const redis::Reply& queued = replies[n + 1];
    // A command refused when queued tells why the transaction was discarded better than the
    // EXEC's "EXECABORT" does.
    if (!multi_why.empty()) {
      reasons[n] = multi_why;
    } else if (queued.IsError()) {
      reasons[n] = queued.AsString();
    } else if (!IsStatus(queued, "QUEUED")) {
      reasons[n] = Unexpected(queued, " when queued");
    } else if (!exec_why.empty()) {
      reasons[n] = exec_why;
    } else {
      // Indexing is in range here, because an empty exec_why means EXEC gave an array of exactly
      // count elements.
      reasons[n] = WhyNot(exec.AsArray()[n], removes[n]);
    }
  }
  return reasons;
}

void TableFundReplies::Tally::Add(const std::string& key, const std::string& why) {
  if (why.empty()) return;
  // The count before the increment is 0 only at the first failure, so later ones leave first_key_
  // alone.
  if (failed_++ == 0) first_key_ = key;
  if (std::find(reasons_.begin(), reasons_.end(), why) == reasons_.end()) reasons_.push_back(why);
}

std::string TableFundReplies::Tally::Line(size_t count) const {
  std::string line = "failed:" + std::to_string(failed_) + " of " + std::to_string(count) +
                     ",first key:" + first_key_ + ",reason:";
  for (size_t n = 0; n < reasons_.size(); ++n) line += (n == 0 ? "" : " | ") + reasons_[n];
  return line;
}
