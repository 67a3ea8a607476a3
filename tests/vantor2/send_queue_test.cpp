// How a link's send queue packs the bytes of its sends into chunks and hands them to writes.

#include "vantor2/send_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vantor2::SendQueue;

TEST(SendQueueTest, SendsShareAChunkOnlyWhenTheyFitWhole) {
  struct Case {
    std::vector<size_t> sends;
    size_t chunks;
  };
  const std::vector<Case> cases = {
      {{100, 100}, 1},
      {{10000, 10000}, 2},  // the second does not fit behind the first
      {{10000, 6384}, 1},   // exactly full
      {{16384, 1}, 2},
      {{10000, 10000, 6000}, 2},  // the third fits behind the second
      {{100, SendQueue::kMaxAppend}, 2},
  };
  for (const Case& c : cases) {
    SendQueue queue;
    std::string all;
    for (size_t i = 0; i < c.sends.size(); ++i) {
      const std::string bytes(c.sends[i], static_cast<char>('a' + i));
      ASSERT_TRUE(queue.Append(bytes.data(), bytes.size()));
      all += bytes;
    }
    EXPECT_EQ(queue.chunk_count(), c.chunks) << ::testing::PrintToString(c.sends);
    // Writing everything out gives the bytes back in order.
    std::string written;
    while (!queue.empty()) {
      written.append(queue.front_data(), queue.front_size());
      queue.Consume(queue.front_size());
    }
    EXPECT_EQ(written, all) << ::testing::PrintToString(c.sends);
  }
}

TEST(SendQueueTest, APartialWriteResumesAtTheFirstUnsentByte) {
  SendQueue queue;
  std::string bytes(16384, 0);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(queue.Append(bytes.data(), bytes.size()));
  queue.Consume(3000);
  ASSERT_EQ(queue.chunk_count(), 1u);
  EXPECT_EQ(std::string(queue.front_data(), queue.front_size()), bytes.substr(3000));
}

TEST(SendQueueTest, BytesAddedDuringAWriteGoOutBehindIt) {
  SendQueue queue;
  ASSERT_TRUE(queue.Append("abc", 3));
  const char* in_flight = queue.front_data();
  ASSERT_TRUE(queue.Append("def", 3));
  EXPECT_EQ(queue.front_data(), in_flight);  // the write in flight still points at its bytes
  queue.Consume(2);
  EXPECT_EQ(std::string(queue.front_data(), queue.front_size()), "cdef");
}

TEST(SendQueueTest, WrittenOrDroppedChunksComeBackEmpty) {
  SendQueue queue;
  const std::string first(12000, 'a');
  ASSERT_TRUE(queue.Append(first.data(), first.size()));
  queue.Consume(first.size());  // written out
  ASSERT_TRUE(queue.Append("bc", 2));
  ASSERT_TRUE(queue.Append(first.data(), first.size()));
  queue.Clear();  // the connection ended
  EXPECT_TRUE(queue.empty());
  ASSERT_TRUE(queue.Append("de", 2));
  const std::string rest(16382, 'f');
  ASSERT_TRUE(queue.Append(rest.data(), rest.size()));  // fills the chunk exactly
  EXPECT_EQ(queue.chunk_count(), 1u);
  EXPECT_EQ(std::string(queue.front_data(), 2), "de");
  EXPECT_EQ(queue.front_size(), 16384u);
}

// A packet counts as unsent until its last byte is written, whatever chunks it shares.
TEST(SendQueueTest, APacketIsUnsentUntilItsLastByteIsWritten) {
  SendQueue queue;
  const std::string big(10000, 'x');
  ASSERT_TRUE(queue.Append("abc", 3));
  ASSERT_TRUE(queue.Append("defg", 4));
  ASSERT_TRUE(queue.Append(big.data(), big.size()));  // a chunk of its own
  const struct Step {
    size_t written;
    size_t unsent;
  } steps[] = {{0, 3}, {2, 3}, {1, 2}, {3, 2}, {1, 1}, {9999, 1}, {1, 0}};
  for (const Step& step : steps) {
    if (step.written > 0) queue.Consume(step.written);
    EXPECT_EQ(queue.packets(), step.unsent) << "after " << step.written << " more bytes";
  }
  ASSERT_TRUE(queue.Append("hi", 2));
  ASSERT_TRUE(queue.Append("jk", 2));
  queue.Clear();  // a closed connection drops them: nothing is left to send
  EXPECT_EQ(queue.packets(), 0u);
  ASSERT_TRUE(queue.Append("lm", 2));
  EXPECT_EQ(queue.packets(), 1u);
}

TEST(SendQueueTest, MoreThanOnePacketIsRefused) {
  SendQueue queue;
  const std::string bytes(SendQueue::kMaxAppend + 1, 'x');
  EXPECT_FALSE(queue.Append(bytes.data(), bytes.size()));
  EXPECT_TRUE(queue.empty());
}

}  // namespace
