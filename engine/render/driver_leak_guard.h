#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define SW_HAS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define SW_HAS_LSAN 1
#endif
#endif

namespace sw {

// Marks what the GL driver allocates while it starts up as not leaked. NOTE: Mesa keeps
// start-up tables (driver options, the shader compiler's state) for the life of the process
// and frees them in no call we can make, which the leak checker of a sanitized build would
// report at exit. Does nothing in other builds.
class DriverLeakGuard {
 public:
  DriverLeakGuard() {
#ifdef SW_HAS_LSAN
    __lsan_disable();
#endif
  }
  ~DriverLeakGuard() {
#ifdef SW_HAS_LSAN
    __lsan_enable();
#endif
  }
  DriverLeakGuard(const DriverLeakGuard&) = delete;
  DriverLeakGuard& operator=(const DriverLeakGuard&) = delete;
};

}  // namespace sw
