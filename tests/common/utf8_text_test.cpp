// Text values of SQL statements are made valid UTF-8 before they are escaped, and blobs are not.

#include "Common/utf8_text.h"

#include <google/protobuf/wrappers.pb.h>
#include <gtest/gtest.h>

#include <string>

#include "Common/helper.h"

namespace {

// U+FFFD, the Unicode replacement character, as its three UTF-8 bytes. The expected texts below
// contain it wherever the repair drops broken bytes.
const std::string kFffd = "\xEF\xBF\xBD";

// Shared by the next two tests: `valid` is the repaired text in the first, and the repaired and
// then escaped text in the second.
struct Case {
  const char* what;
  std::string text;
  std::string valid;
};

// A sequence cut short after a good start becomes one replacement: E4 B8 at the end gives one.
// Where the second byte is illegal for its lead, the lead is replaced alone and the rest counts as
// stray continuations, one replacement each, so E0 80 AF gives three and F4 90 80 80 gives four.
TEST(ValidUtf8Test, KeepsValidTextAndReplacesEachBrokenSequence) {
  const std::string r = kFffd;
  const Case cases[] = {
      {"ASCII", "room 12", "room 12"},
      {"empty", "", ""},
      {"two, three and four bytes", "\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x82\xA1 \xF4\x8F\xBF\xBF",
       "\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x82\xA1 \xF4\x8F\xBF\xBF"},
      {"NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"truncated at the end", "ab\xE4\xB8", "ab" + r},
      {"truncated before ASCII", "\xF0\x9F\x82x", r + "x"},
      {"truncated before a lead", "\xE4\xC3\xA9", r + "\xC3\xA9"},
      {"lone continuations", "\x80x\xBF\xBF", r + "x" + r + r},
      {"overlong two bytes", "\xC0\xAF", r + r},
      {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"bytes that never lead", "\xF5\xFF\xFE", r + r + r},
      {"Latin-1", "caf\xE9", "caf" + r},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.text), c.valid) << c.what;
}

// E4 announces two more bytes, but a quote cannot be a continuation byte, so the lead alone is
// replaced and the quote stays in the text to be escaped.
TEST(ValidUtf8Test, EscapedTextIsValidWithEveryQuoteStillEscaped) {
  const std::string r = kFffd;
  const Case cases[] = {
      // A broken lead never swallows the quote or backslash after it.
      {"quote after a broken lead", "\xE4'", r + "\\'"},
      {"backslash after a broken lead", "\xC3\\", r + "\\\\"},
      {"injection after Latin-1", "caf\xE9'); DROP TABLE t; --",
       "caf" + r + "\\'); DROP TABLE t; --"},
      {"NUL and newline", std::string("\xFF\0\n", 3), r + "\\0\\n"},
      {"valid text", "O'Brien \xE4\xB8\xAD", "O\\'Brien \xE4\xB8\xAD"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeString(c.text), c.valid) << c.what;
}

// The serialized message is 0A 03 FF E4 27: tag, length, then the value. The tag byte equals a
// newline and is escaped as one, and so is the quote. FF and E4 stay as they are, since replacing
// them would change the data and make the length 3 wrong.
TEST(ValidUtf8Test, BlobsKeepTheirBytes) {
  google::protobuf::BytesValue blob;
  blob.set_value("\xFF\xE4'");
  EXPECT_EQ(ProtoToEscapeString(blob), "\\n\x03\xFF\xE4\\'");
}

// A column counts characters of the valid text: a replacement is one, and so is every byte that
// cannot begin a character, which a count of lead bytes in the raw text would miss.
TEST(StoredLengthTest, CountsTheCharactersOfTheValidText) {
  struct Length {
    const char* what;
    std::string text;
    size_t chars;
  };
  const Length cases[] = {
      {"ASCII", "room 12", 7},
      {"empty", "", 0},
      {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x82\xA1", 3},
      {"NUL", std::string("a\0b", 3), 3},
      {"lone continuations", "\x80x\xBF", 3},
      {"truncated character", "ab\xE4\xB8", 3},
      {"overlong form", "\xC0\xAF", 2},
  };
  for (const Length& c : cases) EXPECT_EQ(StoredLength(c.text), c.chars) << c.what;
}

// The limit counts characters of the repaired text, not bytes: with limit 2, the letter a and a
// three-byte character are kept, four bytes in all, and the four-byte character after them is
// dropped whole.
TEST(CutToLengthTest, KeepsTheFirstCharactersWholeAndValid) {
  const std::string r = kFffd;
  struct Cut {
    const char* what;
    std::string text;
    size_t chars;
    std::string kept;
  };
  const Cut cases[] = {
      {"shorter than the limit", "abc", 5, "abc"},
      {"exactly the limit", "abc", 3, "abc"},
      {"ASCII cut", "abcdef", 4, "abcd"},
      {"never inside a character", "a\xE4\xB8\xAD\xF0\x9F\x82\xA1" "b", 2, "a\xE4\xB8\xAD"},
      {"replacements count as one", "\x80\x80\x80x", 2, r + r},
      {"NUL kept", std::string("\0\0\0", 3), 2, std::string("\0\0", 2)},
      {"nothing", "abc", 0, ""},
  };
  for (const Cut& c : cases) {
    EXPECT_EQ(CutToLength(c.text, c.chars), c.kept) << c.what;
    // Measures the result the way a column would. It is an upper bound because a short text stays
    // below the limit, such as 3 characters against 5.
    EXPECT_LE(StoredLength(CutToLength(c.text, c.chars)), c.chars) << c.what;
  }
}

}  // namespace
