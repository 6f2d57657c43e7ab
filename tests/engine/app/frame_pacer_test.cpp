#include "engine/app/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sw {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::microseconds;

// Feeds the pacer frames that take `work` each (from the end of the previous wait to the swap's
// return) and gives the waits it asked for, in microseconds.
std::vector<long> Waits(FramePacer& pacer, microseconds work, int frames) {
  std::vector<long> waits;
  Clock::time_point now{};
  for (int i = 0; i < frames; ++i) {
    now += work;
    const Clock::time_point wake = pacer.FramePresented(now);
    waits.push_back(std::chrono::duration_cast<microseconds>(wake - now).count());
    now = std::max(now, wake);
  }
  return waits;
}

constexpr long kPeriod = 16667;  // microseconds at 60 Hz

TEST(FramePacerTest, AddsNothingWhileTheSwapWaitsForTheDisplay) {
  struct Case {
    double refreshHz;
    long frameUs;
  };
  // A 60 Hz and a 144 Hz display that each hold the swap, and frames slower than the display.
  for (const Case c : {Case{60, 16667}, Case{144, 6944}, Case{60, 40000}}) {
    FramePacer pacer(true, c.refreshHz);
    for (long wait : Waits(pacer, microseconds(c.frameUs), 120)) {
      EXPECT_EQ(wait, 0) << c.refreshHz << " Hz";
    }
    EXPECT_FALSE(pacer.capping());
  }
}

TEST(FramePacerTest, HoldsSixtyFramesASecondWhenVsyncIsIgnoredOrRefused) {
  for (const bool accepted : {true, false}) {
    FramePacer pacer(accepted, 60);
    const std::vector<long> waits = Waits(pacer, microseconds(1000), 120);
    // Accepted but ignored: a run of quick frames gives it away, then every frame waits.
    const size_t firstCapped = accepted ? FramePacer::kQuickRun : 0;
    for (size_t i = 0; i < firstCapped; ++i) {
      EXPECT_EQ(waits[i], 0) << i;
    }
    for (size_t i = firstCapped + 1; i < waits.size(); ++i) {
      EXPECT_NEAR(waits[i], kPeriod - 1000, 2) << i;
    }
    EXPECT_TRUE(pacer.capping());
  }
}

TEST(FramePacerTest, ALateFrameStartsTheNextAtOnceWithoutABurst) {
  FramePacer pacer(false, 60);
  Clock::time_point now{};
  Clock::time_point wake = pacer.FramePresented(now);
  now = wake + microseconds(50000);  // a stall of three periods
  wake = pacer.FramePresented(now);
  EXPECT_EQ(wake, now);
  now += microseconds(1000);
  wake = pacer.FramePresented(now);
  EXPECT_NEAR(std::chrono::duration_cast<microseconds>(wake - now).count(), kPeriod - 1000, 2);
}

TEST(FramePacerTest, AFrameThatPresentsNothingIsSleptOutAndSaysNothingOfVsync) {
  // Each round: one frame whose swap waited for the display, then nine quick frames that drew
  // nothing. The skipped frames have no swap to wait on: the pacer sleeps each out to a
  // period, on a display that holds the swap and under the cap alike, and never takes them for
  // a swap that ignores vsync.
  for (const bool vsync : {true, false}) {
    FramePacer pacer(vsync, 60);
    Clock::time_point now{};
    for (int round = 0; round < 20; ++round) {
      now += microseconds(vsync ? kPeriod : 1000);
      now = std::max(now, pacer.FramePresented(now));
      for (int skipped = 0; skipped < 9; ++skipped) {
        now += microseconds(1000);
        const Clock::time_point wake = pacer.FrameSkipped(now);
        EXPECT_NEAR(std::chrono::duration_cast<microseconds>(wake - now).count(), kPeriod - 1000, 2)
            << (vsync ? "vsync" : "cap") << " round " << round;
        now = std::max(now, wake);
      }
    }
    EXPECT_EQ(pacer.capping(), !vsync);
  }
}

}  // namespace
}  // namespace sw
