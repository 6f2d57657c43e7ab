#pragma once

#include <cstddef>
#include <cstdio>

// Every heap allocation of a benchmark program goes through operator new, replaced in all its
// forms in allocation_counter.cpp, so that a benchmark can count what its loop allocates.
namespace bench {

// Allocations made since the program started.
long long AllocationCount();
// malloc that is counted too, for libraries that take an allocator (Bullet's aligned allocator).
void* CountedMalloc(std::size_t size);

// Where allocations come from: while recording is on, each counted allocation keeps its call
// stack in a pending table. KeepPendingSites adds the pending stacks to the kept ones (a frame
// that counts), DropPendingSites forgets them (a frame that does not). The tables are made with
// malloc, outside the count, once StartSiteRecording is first called.
void StartSiteRecording();
void StopSiteRecording();
void KeepPendingSites();
void DropPendingSites();
// Writes the kept stacks, most frequent first, each frame named by addr2line (function, file and
// line, inlined calls included). Returns the number of allocations written.
long long WriteSites(std::FILE* out);

}  // namespace bench
