#pragma once

#include <atomic>
#include <functional>

union SDL_Event;

namespace sw {

// The app's life on a phone, as SDL reports it: going to the background and coming back, being
// ended by the system, running low on memory. One per run with a window; it listens from its
// construction to its destruction.
//
// NOTE: a report may arrive on the loop's thread (the desktop, tests) or on the system's thread
// (Android), while the main loop may be held inside SDL's event pump until the app is back in
// the foreground. On the loop's thread the settings are flushed right where the report arrives
// (an SDL event watch); from another thread, where the frame may be changing the settings at the
// same moment, the loop flushes at its next pass (flushWanted), and the store's writer goes on
// writing what the last frame handed it meanwhile. The loop reads the rest from counters.
class AppLifecycle {
 public:
  // `flush` runs on the loop's thread (the one that makes the lifecycle) when the app goes to
  // the background, is ended or runs low on memory.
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
  // Whether a report came from another thread since the last call, so that the loop must flush
  // (it clears the wish).
  bool TakeFlushWanted() { return _flushWanted.exchange(false); }

 private:
  static int Watch(void* self, SDL_Event* event);
  void Flush();

  std::function<void()> _flush;
  unsigned long _loopThread = 0;
  std::atomic<bool> _flushWanted{false};
  std::atomic<bool> _background{false};
  std::atomic<int> _backgrounds{0};
  std::atomic<bool> _terminating{false};
  std::atomic<int> _lowMemory{0};
};

}  // namespace sw
