#pragma once
// Counts the heap allocations (operator new) made by the calling thread, so that a test can
// show a path allocates nothing. The test program's operator new is replaced to count, except
// in a build whose sanitizer defines operator new itself (ThreadSanitizer's runtime, with which
// a second definition does not link): there nothing is counted, and the tests that read the
// count are skipped.

namespace vantor2_test {

#ifdef VANTOR_NO_ALLOCATION_COUNT
constexpr bool kAllocationsCounted = false;
#else
constexpr bool kAllocationsCounted = true;
#endif

// Allocations made by this thread since it started; always 0 without kAllocationsCounted.
long ThreadAllocations();

}  // namespace vantor2_test
