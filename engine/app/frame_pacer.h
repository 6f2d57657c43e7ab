#pragma once

#include <chrono>

namespace sw {

// Keeps the windowed main loop from spinning. Where the driver honours vsync the swap itself
// waits for the display and the pacer adds nothing; where it does not (vsync refused, or accepted
// and then ignored, as under Xvfb or a compositor that never blocks) the loop is held to
// kCapHz frames a second by sleeping what is left of each frame.
//
// Whether the swap waits is seen from the frames themselves: a run of kQuickRun frames in a row,
// each presented less than half a display refresh after the one before, cannot come from a swap
// that waits for the display (a queue of buffers hides a few, never that many). From then on the
// cap holds for the rest of the run.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kCapHz = 60.0;
  static constexpr int kQuickRun = 8;

  // vsyncAccepted: the driver took a swap interval of 1. refreshHz: the display's refresh rate,
  // 0 when unknown (then taken as kCapHz).
  FramePacer(bool vsyncAccepted, double refreshHz);

  // Called right after each swap with the time it returned; gives the time to sleep until before
  // the next frame starts (`presented` itself when no wait is due). A frame that ran late starts
  // the next one at once; the cap never makes up for lost time with a burst.
  Clock::time_point FramePresented(Clock::time_point presented);
  // Called instead for a frame that presented nothing (the on-demand interval skipped its
  // drawing): no swap waited for the display, so the frame is slept out to the next display
  // refresh, or to the cap. Such a frame says nothing about vsync: it ends a run of quick frames
  // without counting in it.
  Clock::time_point FrameSkipped(Clock::time_point now);
  // Sleeps until the time FramePresented (or, for a frame that presented nothing, FrameSkipped)
  // gives for now.
  void Pace(bool presented = true);

  bool capping() const { return _capping; }

 private:
  Clock::duration _refresh;
  Clock::duration _period;
  bool _capping = false;
  bool _started = false;
  int _quick = 0;
  Clock::time_point _last{};  // when the previous frame was presented (after its wait)
  Clock::time_point _next{};  // the earliest start of the next frame while capping
};

}  // namespace sw
