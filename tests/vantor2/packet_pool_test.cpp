// Packet buffers handed out again after their last reference was dropped.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "allocation_count.h"
#include "vantor2/stream.h"

namespace {

using vantor2::NativeStreamPtr;
using vantor2::NewNativeStream;

TEST(PacketPoolTest, AReusedBufferStartsAsANewPacket) {
  const void* first = nullptr;
  {
    NativeStreamPtr used = NewNativeStream();
    first = used.get();
    std::memset(used->buffer_, 'x', vantor2::PACKET_BUFFER_SIZE);
    used->packetsize_ = vantor2::PACKET_BUFFER_SIZE;
  }
  NativeStreamPtr again = NewNativeStream();
  EXPECT_EQ(again.get(), first);  // the same block, not a new allocation
  EXPECT_EQ(again->GetSize(), 0u);
  // The header bytes of a packet that never got a header read as command 0, not as what the
  // buffer held before.
  EXPECT_EQ(vantor2::Stream(again).GetCmd(), 0);
}

TEST(PacketPoolTest, MakingAndDroppingPacketsAllocatesNothingOnceWarm) {
  if (!vantor2_test::kAllocationsCounted) GTEST_SKIP() << "this build counts no allocations";
  std::vector<NativeStreamPtr> kept;
  for (int i = 0; i < 100; ++i) kept.push_back(NewNativeStream());
  kept.clear();
  const long before = vantor2_test::ThreadAllocations();
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 100; ++i) kept.push_back(NewNativeStream());
    kept.clear();
    vantor2::Stream packet(7);  // a packet built for sending takes its buffer the same way
    packet.End();
  }
  EXPECT_EQ(vantor2_test::ThreadAllocations() - before, 0);
}

// Packets made on one thread may be dropped on another; no buffer is ever handed out twice.
TEST(PacketPoolTest, ThreadsShareThePoolWithoutSharingBuffers) {
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<int> broken(kThreads, 0);
  std::vector<NativeStreamPtr> handed_over[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &broken, &handed_over] {
      for (int i = 0; i < 2000; ++i) {
        NativeStreamPtr packet = NewNativeStream();
        std::memset(packet->buffer_, 'a' + t, 64);
        std::this_thread::yield();
        for (int b = 0; b < 64; ++b) broken[t] += packet->buffer_[b] != 'a' + t;
        if (i % 3 == 0) handed_over[(t + 1) % kThreads].push_back(std::move(packet));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(broken[t], 0) << "thread " << t;
}

}  // namespace
