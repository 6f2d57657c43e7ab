#pragma once

#include <cstddef>

// Every heap allocation of a benchmark program goes through operator new, replaced in all its
// forms in allocation_counter.cpp, so that a benchmark can count what its loop allocates.
namespace bench {

// Allocations made since the program started.
long long AllocationCount();
// malloc that is counted too, for libraries that take an allocator (Bullet's aligned allocator).
void* CountedMalloc(std::size_t size);

}  // namespace bench
