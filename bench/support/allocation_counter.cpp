/*
 * Replaces the global operators new and delete to count allocations and, while recording is on, to
 * gather the call stacks they came from. Each allocation passes through Allocate, which raises the
 * counter and lets RecordSite add the stack to a pending table. The caller then decides whether a
 * stretch of work matters: KeepPendingSites merges the pending stacks into the kept ones,
 * DropPendingSites discards them. WriteSites names and prints the kept ones alone.
 * StartSiteRecording has to come first, as it creates both tables; until then the other site
 * functions find nothing to do.
 */
#include "bench/support/allocation_counter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

namespace {

// Relaxed order is enough: each addition is atomic, and no other data is published through the
// count.
std::atomic<long long> gAllocations{0};

// One call stack and how often it allocated.
constexpr int kMaxDepth = 28;
constexpr int kSkippedFrames = 2;  // RecordSite and Allocate; the operators are left out by name
// A count of 0 marks a free slot, so zeroed memory is an empty table.
struct Site {
  std::uint64_t hash = 0;
  long long count = 0;
  int depth = 0;
  void* frames[kMaxDepth] = {};
};

// An open-addressing table of stacks, made with calloc so that it counts nothing.
struct SiteTable {
  // Must stay a power of two, as Slot wraps its index with a mask: from 8190 it goes on to 8191
  // and then 0.
  static constexpr std::size_t kCapacity = 1 << 13;
  Site* sites = nullptr;
  std::size_t used = 0;
  long long overflow = 0;  // allocations whose stack found no room

  // Finds the stack's slot or claims the first free one after its hash. A claimed slot still has
  // the count 0 and would be claimed again, so Add raises it at once.
  Site* Slot(std::uint64_t hash, void* const* frames, int depth) {
    for (std::size_t i = 0; i < kCapacity; ++i) {
      Site& s = sites[(hash + i) & (kCapacity - 1)];
      if (s.count == 0) {
        // From 6144 used slots on, three quarters of 8192, new stacks are refused, which keeps the
        // searches short. Stacks already in the table are still found.
        if (used * 4 >= kCapacity * 3) {
          return nullptr;
        }
        used++;
        s.hash = hash;
        s.depth = depth;
        std::memcpy(s.frames, frames, sizeof(void*) * static_cast<std::size_t>(depth));
        return &s;
      }
      // Different stacks can share a hash, so the frames themselves decide.
      if (s.hash == hash && s.depth == depth &&
          std::memcmp(s.frames, frames, sizeof(void*) * static_cast<std::size_t>(depth)) == 0) {
        return &s;
      }
    }
    return nullptr;
  }
  void Add(std::uint64_t hash, void* const* frames, int depth, long long count) {
    if (Site* s = Slot(hash, frames, depth)) {
      s->count += count;
    } else {
      overflow += count;
    }
  }
  void Clear() {
    std::memset(static_cast<void*>(sites), 0, sizeof(Site) * kCapacity);
    used = 0;
    overflow = 0;
  }
};

std::atomic<bool> gRecording{false};
std::atomic_flag gSitesLock = ATOMIC_FLAG_INIT;
SiteTable gPending;
SiteTable gKept;
// Stops a thread from entering RecordSite again if taking the backtrace allocates. Being per
// thread, it doesn't make other threads lose their records.
thread_local bool tInRecord = false;

// A spin lock that allocates nothing, so it can be taken inside operator new. It isn't recursive:
// a thread that asks for it twice waits forever.
class SitesLock {
 public:
  SitesLock() {
    while (gSitesLock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SitesLock() { gSitesLock.clear(std::memory_order_release); }
  SitesLock(const SitesLock&) = delete;
  SitesLock& operator=(const SitesLock&) = delete;
};

// Kept out of line, like Allocate, so that the two are the innermost frames that kSkippedFrames
// drops.
__attribute__((noinline)) void RecordSite() {
  if (!gRecording.load(std::memory_order_relaxed) || tInRecord) {
    return;
  }
  tInRecord = true;
  void* frames[kMaxDepth + kSkippedFrames];
  const int got = backtrace(frames, kMaxDepth + kSkippedFrames);
  const int depth = std::max(0, got - kSkippedFrames);
  // Skips the innermost frames: 30 frames leave 28 from index 2 on. With fewer than two the depth
  // is 0.
  void* const* stack = frames + (got - depth);
  // The frames are folded in one after another, so the same calls in another order give another
  // hash.
  std::uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < depth; ++i) {
    hash = (hash ^ reinterpret_cast<std::uintptr_t>(stack[i])) * 1099511628211ull;
  }
  {
    SitesLock lock;
    gPending.Add(hash, stack, depth, 1);
  }
  tInRecord = false;
}

// Counts the request before making it, so a failed one counts too. Returns null on failure;
// AllocateOrThrow turns that into an exception for the forms of new that may not return null.
__attribute__((noinline)) void* Allocate(std::size_t size, std::size_t alignment) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  RecordSite();
  if (alignment <= alignof(std::max_align_t)) {
    // malloc may answer a size of 0 with null, which would look like a failure.
    return std::malloc(size == 0 ? 1 : size);
  }
  // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128, and 0 bytes
  // become one full unit.
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  if (void* p = Allocate(size, alignment)) {
    return p;
  }
  throw std::bad_alloc();
}

}  // namespace

namespace bench {

long long AllocationCount() {
  return gAllocations.load(std::memory_order_relaxed);
}

// Memory from here goes back with free. An alignment of 1 picks the malloc branch.
void* CountedMalloc(std::size_t size) {
  return Allocate(size, 1);
}

// The tables are made once and before recording is switched on, so RecordSite doesn't meet a null
// table. A later call just resumes and keeps what was gathered.
void StartSiteRecording() {
  if (gKept.sites == nullptr) {
    gPending.sites = static_cast<Site*>(std::calloc(SiteTable::kCapacity, sizeof(Site)));
    gKept.sites = static_cast<Site*>(std::calloc(SiteTable::kCapacity, sizeof(Site)));
    // The first backtrace loads the unwinder (with malloc, outside the count).
    void* warm[4];
    backtrace(warm, 4);
  }
  gRecording.store(true, std::memory_order_relaxed);
}

void StopSiteRecording() {
  gRecording.store(false, std::memory_order_relaxed);
}

void KeepPendingSites() {
  if (gKept.sites == nullptr) {
    return;
  }
  // Nothing may allocate while this is held: with recording on, RecordSite would wait for the lock
  // its own thread holds. Add and Clear work in the existing tables.
  SitesLock lock;
  for (std::size_t i = 0; i < SiteTable::kCapacity; ++i) {
    const Site& s = gPending.sites[i];
    if (s.count > 0) {
      gKept.Add(s.hash, s.frames, s.depth, s.count);
    }
  }
  // Allocations without a slot move over too, so the kept total stays complete.
  gKept.overflow += gPending.overflow;
  gPending.Clear();
}

void DropPendingSites() {
  if (gKept.sites == nullptr) {
    return;
  }
  SitesLock lock;
  gPending.Clear();
}

long long WriteSites(std::FILE* out) {
  if (gKept.sites == nullptr) {
    return 0;
  }
  // The strings and maps below allocate, so recording must be off before they are built. It stays
  // off afterwards.
  StopSiteRecording();
  std::vector<const Site*> sites;
  // Starts with the allocations that found no slot, so the returned total includes them.
  long long total = gKept.overflow;
  for (std::size_t i = 0; i < SiteTable::kCapacity; ++i) {
    if (gKept.sites[i].count > 0) {
      sites.push_back(&gKept.sites[i]);
      total += gKept.sites[i].count;
    }
  }
  std::sort(sites.begin(), sites.end(),
            [](const Site* a, const Site* b) { return a->count > b->count; });

  // Every address by its module and its offset in it, named by one addr2line run per module.
  // A return address points past its call: one byte back names the call's line.
  std::map<void*, std::string> names;
  std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byModule;
  for (const Site* s : sites) {
    for (int i = 0; i < s->depth; ++i) {
      void* address = s->frames[i];
      if (names.count(address) != 0) {
        continue;
      }
      // Stands until addr2line gives a better name, and makes the check above skip this address in
      // later stacks.
      names[address] = "??";
      Dl_info info{};
      if (dladdr(address, &info) != 0 && info.dli_fname != nullptr) {
        // With the module loaded at 0x4000, the return address 0x5010 gives 0x5010 - 0x4000 - 1 =
        // 0x100f.
        const auto offset = reinterpret_cast<std::uintptr_t>(address) -
                            reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
        byModule[info.dli_fname].push_back({address, offset});
      }
    }
  }
  for (const auto& [module, addresses] : byModule) {
    // A writable array, because mkstemp puts the real name in place of the X's.
    char list[] = "/tmp/alloc-sites-XXXXXX";
    const int fd = mkstemp(list);
    if (fd < 0) {
      continue;
    }
    std::FILE* f = fdopen(fd, "w");
    // The answers carry no address and are matched by position, so this order has to be the one
    // the reading loop follows.
    for (const auto& entry : addresses) {
      std::fprintf(f, "0x%zx\n", static_cast<std::size_t>(entry.second));
    }
    std::fclose(f);
    // The program itself may be named by a relative path; the link names it in full.
    std::string path = module;
    if (path.empty() || path[0] != '/') {
      char self[4096];
      const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
      // readlink adds no terminator, so the length it returns sets the end of the path.
      path.assign(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    const std::string command = "addr2line -C -f -i -p -e '" + path + "' < " + list;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
      // One line an address, followed by " (inlined by) ..." lines for the calls inlined into it.
      std::size_t next = 0;
      char line[4096];
      std::string* current = nullptr;
      while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') {
          text.pop_back();
        }
        // The prefix is 14 characters long. Inlined calls are joined to the name before them by a
        // line break and eight spaces, the mark at which the stacks are split again below.
        if (text.rfind(" (inlined by) ", 0) == 0 && current != nullptr) {
          *current += "\n        " + text.substr(14);
        } else if (next < addresses.size()) {
          current = &names[addresses[next++].first];
          *current = text;
        }
      }
      pclose(pipe);
    }
    unlink(list);
  }

  // One line a call: the function without its parameters, and the file's place in the sources;
  // the standard library's and the system's own frames are left out.
  std::vector<std::vector<std::string>> stacks;
  for (const Site* s : sites) {
    std::vector<std::string>& calls = stacks.emplace_back();
    bool inCounter = true;
    for (int i = 0; i < s->depth; ++i) {
      const std::string& name = names[s->frames[i]];
      // Holds just for the unbroken run of counter frames at the inner end. Once another call
      // appears it stays false, so nothing further out is dropped by this test.
      inCounter = inCounter && (name.find("allocation_counter.cpp") != std::string::npos ||
                                name.rfind("operator new", 0) == 0);
      if (inCounter) {
        continue;
      }
      std::size_t from = 0;
      while (from < name.size()) {
        std::size_t to = name.find("\n        ", from);
        if (to == std::string::npos) {
          to = name.size();
        }
        const std::string call = name.substr(from, to - from);
        // Steps over the nine characters of the mark. After the last part this lands past the end
        // and finishes the loop.
        from = to + 9;
        // "Foo::Bar(int) at /src/bench/../engine/a.cpp:12" ends as "Foo::Bar  engine/a.cpp:12".
        const std::size_t at = call.rfind(" at ");
        std::string where = at == std::string::npos ? "" : call.substr(at + 4);
        std::string function = at == std::string::npos ? call : call.substr(0, at);
        if (where.rfind("/usr/", 0) == 0 || where.rfind("./", 0) == 0 ||
            function.rfind("std::", 0) == 0) {
          continue;
        }
        // Has to come before the cut at the first parenthesis, which would otherwise leave nothing
        // of a name that begins with this.
        for (std::size_t a = function.find("(anonymous namespace)"); a != std::string::npos;
             a = function.find("(anonymous namespace)")) {
          function.replace(a, 21, "{anon}");
        }
        function = function.substr(0, function.find('('));
        const std::size_t up = where.rfind("../");
        if (up != std::string::npos) {
          where = where.substr(up + 3);
        }
        // The two spaces are the separator by which the summary below splits function and place.
        calls.push_back(function + "  " + where);
      }
    }
  }

  // First the sites: the stacks summed by their two innermost calls in our own sources.
  std::map<std::string, long long> bySite;
  // Walks outwards from the allocation and joins the first two calls under engine/ or game/, as in
  // "A  <  B" where B called A. Stacks that agree in these two are summed, however they differ
  // further out.
  for (std::size_t i = 0; i < sites.size(); ++i) {
    std::string key;
    int taken = 0;
    for (const std::string& call : stacks[i]) {
      const std::size_t at = call.find("  ");
      const std::string where = call.substr(at + 2);
      if (where.rfind("engine/", 0) == 0 || where.rfind("game/", 0) == 0) {
        key += (taken == 0 ? "" : "  <  ") + call.substr(0, at);
        if (++taken == 2) {
          break;
        }
      }
    }
    bySite[key.empty() ? "(outside our sources)" : key] += sites[i]->count;
  }
  // The map is ordered by name, so it is copied to be ranked by count.
  std::vector<std::pair<std::string, long long>> ranked(bySite.begin(), bySite.end());
  std::sort(ranked.begin(), ranked.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
  std::fprintf(out, "%lld allocations from %zu stacks (%lld found no room in the table)\n\n", total,
               sites.size(), gKept.overflow);
  for (const auto& [key, count] : ranked) {
    std::fprintf(out, "%6lld  %s\n", count, key.c_str());
  }
  std::fprintf(out, "\n");
  for (std::size_t i = 0; i < sites.size(); ++i) {
    std::fprintf(out, "%lld allocations:\n", sites[i]->count);
    for (const std::string& call : stacks[i]) {
      std::fprintf(out, "    %s\n", call.c_str());
    }
    std::fprintf(out, "\n");
  }
  return total;
}

}  // namespace bench

// All forms are replaced, so that each pairs with its own delete.
// NOTE: GCC pairs the replaced operators with the library's and warns of a mismatch; they are
// malloc and free alike.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // malloc's memory suits every type without extended alignment, so 1 is enough here.
  return AllocateOrThrow(size, 1);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size, 1);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // The nothrow forms hand a null pointer on to the caller instead of throwing.
  return Allocate(size, 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 1);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
  // free takes memory from malloc and aligned_alloc alike, and null as well, so every form of
  // delete comes down to this call and can ignore the size and alignment.
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop
