#pragma once
// Counts the heap allocations (operator new) made by the calling thread, so that a test can
// show a path allocates nothing. The test program's operator new is replaced to count.

namespace vantor2_test {

// Allocations made by this thread since it started.
long ThreadAllocations();

}  // namespace vantor2_test
