// MD5 against the RFC 1321 test suite, through every way of feeding it.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Common/boost_md5.h"

namespace {

// One message and its digest as 32 lowercase hex digits. MD5 pads with one byte and an 8-byte
// length: 55 bytes just fit a 64-byte block (55 + 1 + 8), while 56 need a second one.
struct Vector {
  std::string input;
  const char* hex;
};

// The test suite of RFC 1321, plus inputs that end exactly where padding needs a second block.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
};

TEST(Md5Test, RfcSuiteWholeInput) {
  for (const Vector& v : kVectors) {
    boost::md5 hash(v.input.data(), static_cast<uint32_t>(v.input.size()));
    EXPECT_STREQ(hash.digest().hex_str_value(), v.hex) << v.input.size() << " bytes";
    // This constructor finds the length by the terminating zero, which works because none of the
    // inputs contains a zero byte.
    EXPECT_STREQ(boost::md5(v.input.c_str()).digest().hex_str_value(), v.hex);
  }
}

TEST(Md5Test, PiecemealUpdatesGiveTheSameDigest) {
  for (const Vector& v : kVectors) {
    // The sizes lie around MD5's 64-byte block: 64 feeds whole blocks, 63 and 65 make pieces
    // straddle the block boundaries, and 1 and 7 fill a block little by little.
    for (size_t piece : {1u, 7u, 63u, 64u, 65u}) {
      boost::md5 hash;
      // For the empty input the loop never runs, so the digest is taken without a single update.
      for (size_t pos = 0; pos < v.input.size(); pos += piece) {
        const std::string part = v.input.substr(pos, piece);
        hash.update(part.data(), static_cast<uint32_t>(part.size()));
      }
      EXPECT_STREQ(hash.digest().hex_str_value(), v.hex) << v.input.size() << "/" << piece;
    }
  }
}

TEST(Md5Test, StreamsAndFiles) {
  const std::string input(3000, 'a');  // spans several 1024-byte chunks
  // Kept as a std::string because the digest object that supplies the text is gone after this
  // statement.
  const std::string copy = boost::md5(input.data(), 3000).digest().hex_str_value();

  std::istringstream whole(input);
  EXPECT_EQ(boost::md5(whole).digest().hex_str_value(), copy);

  // The stream holds 3004 bytes, and the length argument must stop the hash before "tail".
  std::istringstream prefix(input + "tail");
  EXPECT_EQ(boost::md5(prefix, 3000).digest().hex_str_value(), copy);

  const std::string path = ::testing::TempDir() + "md5_test_input";
  // The unnamed ofstream closes at the end of the statement, so the data is in the file before it
  // is hashed.
  std::ofstream(path, std::ios::binary) << input;
  EXPECT_EQ(boost::md5(boost::filesystem::path(path)).digest().hex_str_value(), copy);
  std::remove(path.c_str());
  // A file that does not exist gives the digest of an empty message and no exception, so a caller
  // cannot tell it from an empty file by the result.
  EXPECT_STREQ(boost::md5(boost::filesystem::path(path)).digest().hex_str_value(),
               "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5Test, DigestIsStableAndUpdatesContinueTheMessage) {
  boost::md5 hash("ab");
  const std::string first = hash.digest().hex_str_value();
  // Taking a digest must not put the padding into the running state. That is why it can be
  // repeated, and why adding "c" to "ab" below gives the digest of "abc".
  EXPECT_EQ(hash.digest().hex_str_value(), first);
  hash.update("", 0);
  EXPECT_EQ(hash.digest().hex_str_value(), first);
  hash.update("c");
  EXPECT_STREQ(hash.digest().hex_str_value(), "900150983cd24fb0d6963f7d28e17f72");
  // Drops the message so far: the next digest is that of no input.
  hash.init();
  EXPECT_STREQ(hash.digest().hex_str_value(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5Test, DigestTypeReset) {
  boost::md5::digest_type digest;
  EXPECT_STREQ(digest.hex_str_value(), "00000000000000000000000000000000");
  const boost::md5::digest_type::value_type bytes = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab,
                                                     0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98,
                                                     0x76, 0x54, 0x32, 0x10};
  // Bytes are printed in array order with the high half first, so 0x01 becomes "01" and the last
  // byte, 0x10, becomes "10".
  digest.reset(bytes);
  EXPECT_STREQ(digest.hex_str_value(), "0123456789abcdeffedcba9876543210");
  digest.reset();
  EXPECT_STREQ(digest.hex_str_value(), "00000000000000000000000000000000");
  EXPECT_EQ(digest, boost::md5::digest_type());
}

}  // namespace
