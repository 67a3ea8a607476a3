/*
 * Turns text into numbers and back through string streams. The readers share one template, and
 * their pointer forms answer null with 0 before a string is built. Splitting goes to the free
 * helper, while key removal edits the string in place.
 */
#include "Common/trans.h"

#include <sstream>

#include "Common/helper.h"

namespace {

template <typename T>
T ReadNumber(const std::string& text) {
  std::istringstream in(text);
  T value{};
  // A number out of range leaves the type's limit in value, so failure returns zero instead:
  // "99999999999" read as int gives 0.
  if (!(in >> value)) return T{};
  return value;
}

template <typename T>
std::string WriteNumber(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

int Trans::STOI(const char* text) { return text == nullptr ? 0 : STOI(std::string(text)); }
int Trans::STOI(const std::string& text) { return ReadNumber<int>(text); }

double Trans::STOF(const char* text) { return text == nullptr ? 0 : STOF(std::string(text)); }
double Trans::STOF(const std::string& text) { return ReadNumber<double>(text); }

long long Trans::STOI64(const char* text) {
  return text == nullptr ? 0 : STOI64(std::string(text));
}
long long Trans::STOI64(const std::string& text) { return ReadNumber<long long>(text); }

std::string Trans::ITOS(int value) { return WriteNumber(value); }
std::string Trans::I64TOS(long long value) { return WriteNumber(value); }
std::string Trans::UTOS(unsigned int value) { return WriteNumber(value); }
std::string Trans::FTOS(double value) { return WriteNumber(value); }

// Without the leading :: the call inside would find this member and recurse.
void Trans::SPLITSTR(const std::string& s, std::vector<std::string>& sv, char flag) {
  ::SPLITSTR(s, sv, flag);
}

void Trans::DELKEY(std::string& s, const std::string& key) {
  // An empty key is found at every position, so the loop below would never end.
  if (key.empty()) return;
  for (size_t pos = s.find(key); pos != std::string::npos; pos = s.find(key, pos)) {
    s.erase(pos, key.size());
  }
}
