#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

thread_local long tl_allocations = 0;

}  // namespace

namespace vantor2_test {

long ThreadAllocations() { return tl_allocations; }

}  // namespace vantor2_test

#ifndef VANTOR_NO_ALLOCATION_COUNT

namespace {

void* Allocate(std::size_t size) {
  ++tl_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// The plain forms; the nothrow and sized forms of the library call these.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#endif  // VANTOR_NO_ALLOCATION_COUNT
