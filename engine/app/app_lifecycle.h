#pragma once

#include <atomic>
#include <functional>

union SDL_Event;

namespace sw {

// The app's life on a phone, as SDL reports it: going to the background and coming back, being
// ended by the system, running low on memory. One per run with a window; it listens from its
// construction to its destruction.
//
// NOTE: on Android these reports arrive on the system's thread, and the main loop may be held
// inside SDL's event pump until the app is back in the foreground, so it would read them too
// late. The settings are therefore flushed right where a report arrives (an SDL event watch);
// the loop reads the rest from counters at its next pass.
class AppLifecycle {
 public:
  // `flush` runs on the thread that reports, when the app goes to the background, is ended or
  // runs low on memory; it must be safe to call from there.
  explicit AppLifecycle(std::function<void()> flush);
  ~AppLifecycle();
  AppLifecycle(const AppLifecycle&) = delete;
  AppLifecycle& operator=(const AppLifecycle&) = delete;

  // Between "will enter background" and "will enter foreground".
  bool inBackground() const { return _background.load(); }
  // How many times the app has gone to the background; the loop compares it with the count it
  // last saw, so that it learns of a stay in the background that it slept through.
  int backgroundCount() const { return _backgrounds.load(); }
  // The system is ending the app: the loop ends the run.
  bool terminating() const { return _terminating.load(); }
  // How many times the system has said that memory runs low.
  int lowMemoryCount() const { return _lowMemory.load(); }

 private:
  static int Watch(void* self, SDL_Event* event);

  std::function<void()> _flush;
  std::atomic<bool> _background{false};
  std::atomic<int> _backgrounds{0};
  std::atomic<bool> _terminating{false};
  std::atomic<int> _lowMemory{0};
};

}  // namespace sw
