#pragma once

namespace sw {

// How often the frame loop draws. Every frame polls input and runs the game; with an interval of
// N, only every N-th frame draws and presents a picture, and the frames in between leave the last
// one on screen. A screen that barely changes (a menu waiting for the player) lowers the rate to
// spare the battery and the CPU, and puts it back to 1 the moment something happens: the change
// takes effect at the next render step, which may be in the same frame.
class OnDemandRendering {
 public:
  // 1 draws every frame; anything below 1 counts as 1.
  static int renderFrameInterval() { return _interval; }
  static void SetRenderFrameInterval(int frames) { _interval = frames < 1 ? 1 : frames; }

  // The next render step draws whatever the interval says: the window was uncovered or resized,
  // and the picture on it is gone or stale.
  static void RequestRender() { _requested = true; }

  // Asked by the scene at its render step: whether this frame draws. Counts the frames in
  // between, so that a frame that draws is never more than renderFrameInterval() - 1 frames
  // after the one before.
  static bool BeginRenderStep();

  // Back to drawing every frame.
  static void Reset();

 private:
  static inline int _interval = 1;
  static inline int _skipped = 0;
  static inline bool _requested = false;
};

}  // namespace sw
