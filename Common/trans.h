#pragma once
// Static conversions between numbers and text.

#include <string>
#include <vector>

class Trans {
 public:
  // Numbers read by formatted stream input: leading blanks skipped, reading stops at the
  // first character that cannot continue the number; 0 when the text does not start
  // with a number that fits the type, or the pointer is null.
  static int STOI(const char* text);
  static int STOI(const std::string& text);
  static double STOF(const char* text);
  static double STOF(const std::string& text);
  static long long STOI64(const char* text);
  static long long STOI64(const std::string& text);

  // Decimal text.
  static std::string ITOS(int value);
  static std::string I64TOS(long long value);
  static std::string UTOS(unsigned int value);
  // The default stream format for doubles: six significant digits, exponent form for
  // large and small magnitudes (2.5 gives "2.5", one million "1e+06").
  static std::string FTOS(double value);

  // As the free SPLITSTR of Common/helper.h.
  static void SPLITSTR(const std::string& s, std::vector<std::string>& sv, char flag);
  // Removes every occurrence of `key` from `s`; an empty key leaves `s` unchanged.
  static void DELKEY(std::string& s, const std::string& key);
};
