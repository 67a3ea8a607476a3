/*
 * Builds the wire form of Redis commands and passes it to a connection. The req helpers gather
 * keys or pairs into argument lists, RequestImpl turns those into byte strings, Encode frames
 * them, and Connection::request sends the result and hands the reply to p_.
 */
#include "db/RedisRequestor.h"

namespace cpp_redis {
namespace {

void addNumber(char prefix, size_t n, BYTES& out) {
  out.push_back(prefix);
  const std::string digits = std::to_string(n);
  out.insert(out.end(), digits.begin(), digits.end());
  out.push_back('\r');
  out.push_back('\n');
}

void addValueWithSize(const BYTES& value, BYTES& out) {
  addNumber('$', value.size(), out);
  // The bytes go in unescaped, since the length before them marks the end; a value may itself
  // contain CR LF.
  out.insert(out.end(), value.begin(), value.end());
  out.push_back('\r');
  out.push_back('\n');
}

BYTES ToBytes(const std::string& text) { return BYTES(text.begin(), text.end()); }

}  // namespace

// The count includes the command itself: DEL with the one key ab becomes *2, $3, DEL, $2, ab, each
// followed by CR LF.
BYTES Encode(const std::string& command, const std::vector<BYTES>& args) {
  BYTES out;
  addNumber('*', args.size() + 1, out);
  addValueWithSize(ToBytes(command), out);
  for (const BYTES& arg : args) addValueWithSize(arg, out);
  return out;
}

void RequestImpl::operator()(const std::string& command, const KEYS& list) {
  std::vector<BYTES> args;
  args.reserve(list.size());
  for (const std::string& item : list) args.push_back(ToBytes(item));
  c_.request(Encode(command, args), p_);
}

void RequestImpl::operator()(const std::string& command, const PAIRS& pairs) {
  std::vector<BYTES> args;
  args.reserve(pairs.size() * 2);
  for (const PAIR& pair : pairs) {
    args.push_back(ToBytes(pair.first));
    args.push_back(pair.second);
  }
  c_.request(Encode(command, args), p_);
}

PAIR makePair(const std::string& key, const std::string& value) {
  return PAIR(key, ToBytes(value));
}

PAIR makePair(const std::string& key, unsigned value) {
  return makePair(key, std::to_string(value));
}

void makePairs(const PAIR& pair, PAIRS& pairs) {
  if (!pair.first.empty()) pairs.push_back(pair);
}

void req1key(const std::string& command, const std::string& key, RequestImpl& impl) {
  KEYS keys;
  add2keys(key, keys);
  impl(command, keys);
}

void req2keys(const std::string& command, const std::string& key1, const std::string& key2,
              RequestImpl& impl) {
  KEYS keys;
  add2keys(key1, keys);
  add2keys(key2, keys);
  impl(command, keys);
}

// The id travels as decimal text, so an increment of -5 is sent as the two characters -5.
void req1key1id(const std::string& command, const std::string& key, int64_t id, RequestImpl& impl) {
  req2keys(command, key, std::to_string(id), impl);
}

void reqPair(const std::string& command, const PAIR& pair, RequestImpl& impl) {
  PAIRS pairs;
  makePairs(pair, pairs);
  impl(command, pairs);
}

void add2keys(const std::string& key, KEYS& keys) { keys.push_back(key); }

const BYTES& NIL() {
  // One static object, so the reference stays valid between calls.
  static const BYTES nil{'\0', '\x7f', 'N', 'I', 'L', '\x7f', '\0'};
  return nil;
}

void Result::Clear() {
  // kData is the starting code, which lets Convert leave it alone for arrays, bulk strings and
  // nil.
  resultCode_ = kData;
  err_.clear();
  status_.clear();
  intResults_.clear();
  results_.clear();
}

}  // namespace cpp_redis
