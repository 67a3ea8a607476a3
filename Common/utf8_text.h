#pragma once
// Text that must be UTF-8 whatever bytes it was made from: the text values of SQL statements,
// which the log and game databases store in utf8mb4 columns and refuse whole when a value is
// not valid UTF-8 or longer than the column, and which the logger service receives in a
// protobuf string field.

#include <cstddef>
#include <string>

// `text` with every byte sequence that is not valid UTF-8 replaced by U+FFFD, one replacement
// for each maximal part of a sequence that could have begun a character (as the Unicode
// standard recommends: a truncated character gives one, an overlong form, a surrogate or a
// stray continuation byte one for each byte). Valid text, NUL included, comes back unchanged;
// ASCII bytes are never taken into a replacement.
std::string ValidUtf8(const std::string& text);

// The characters `text` has once made valid (ValidUtf8), as a utf8mb4 column counts them
// against its length: every replacement is one character, NUL and a four-byte character too.
size_t StoredLength(const std::string& text);

// `text` made valid (ValidUtf8) and cut after its first `chars` characters, never inside one:
// the longest start of it that a column of `chars` characters stores whole.
std::string CutToLength(const std::string& text, size_t chars);
