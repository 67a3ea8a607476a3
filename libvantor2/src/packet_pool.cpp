// Packet buffers are 16 KiB each. Allocated and freed one by one, a read that holds a few dozen
// packets keeps about a megabyte alive and frees it at once, and the C library hands that memory
// back to the system and faults it in again on the next read. Buffers therefore come from a
// cache of blocks and go back to it when their last reference is dropped.

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "vantor2/streambase.h"

namespace vantor2 {
namespace {

// Blocks of one size kept for reuse, at most kMaxKept of them; the rest go back to the heap.
// Any thread may take and give; one uncontended lock is far cheaper than the allocation it saves.
class BlockCache {
 public:
  // More than a link ever holds at once in the server, which hands on each packet as it is cut;
  // bounds what a burst of kept packets leaves behind at 2 MiB.
  static constexpr size_t kMaxKept = 128;

  explicit BlockCache(size_t block_size) : block_size_(block_size) { free_.reserve(kMaxKept); }

  void* Take() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!free_.empty()) {
        void* block = free_.back();
        free_.pop_back();
        ASAN_UNPOISON_MEMORY_REGION(block, block_size_);
        return block;
      }
    }
    return ::operator new(block_size_);
  }

  void Give(void* block) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (free_.size() < kMaxKept) {
        // A packet used after its release shows up under AddressSanitizer as it would on the
        // heap.
        ASAN_POISON_MEMORY_REGION(block, block_size_);
        free_.push_back(block);  // never grows: reserved up front
        return;
      }
    }
    ::operator delete(block);
  }

 private:
  const size_t block_size_;
  std::mutex mu_;
  std::vector<void*> free_;
};

// Hands out one object at a time from the cache of its type. allocate_shared rebinds it to its
// block of control data and packet, so the cache holds whole blocks of that size.
template <typename T>
struct CachedAllocator {
  using value_type = T;

  CachedAllocator() = default;
  template <typename U>
  CachedAllocator(const CachedAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(Cache().Take());
  }
  void deallocate(T* p, size_t n) {
    if (n != 1) return ::operator delete(p);
    Cache().Give(p);
  }

  // Never destroyed, so that a packet released during the process's exit still finds it.
  static BlockCache& Cache() {
    static BlockCache* cache = new BlockCache(sizeof(T));
    return *cache;
  }
};

template <typename T, typename U>
bool operator==(const CachedAllocator<T>&, const CachedAllocator<U>&) {
  return true;
}
template <typename T, typename U>
bool operator!=(const CachedAllocator<T>&, const CachedAllocator<U>&) {
  return false;
}

}  // namespace

NativeStreamPtr NewNativeStream() {
  return std::allocate_shared<NativeStream>(CachedAllocator<NativeStream>());
}

}  // namespace vantor2
