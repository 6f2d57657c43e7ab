/*
 * Runs a Timer component and DelayToInvoke routines through frames of chosen length and checks
 * when, and how often, they fire. The fixture puts an Owner and a Timer on one game object. A test
 * gives the timer an interval, a wait flag and Owner::Tick through Set, starts it with ToStart,
 * runs frames and reads the owner's tick count. Options such as the delay or the repeat limit are
 * set before ToStart.
 */
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/data/component_fields.h"
#include "game/framework/delay_to_invoke.h"
#include "game/framework/timer.h"
#include "support/scene_fixture.h"

#include <cmath>

namespace {

// Counts the timer's firings.
class Owner : public sw::Component {
 public:
  void Tick() { ticks++; }
  int ticks = 0;
};

const bool kRegistered = [] {
  sw::Fields<Owner>("TimerOwner");
  return true;
}();

class TimerTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    owner = scene->CreateGameObject("owner")->AddComponent<Owner>();
    timer = owner->gameObject().AddComponent<Timer>();
  }
  // Frames of exactly 0.25 s keep the arithmetic exact.
  void Frames(int n) { RunFrames(n, 0.25f); }

  Owner* owner = nullptr;
  Timer* timer = nullptr;
};

TEST_F(TimerTest, FiresEveryIntervalOnceStarted) {
  timer->Set(1.0f, false, sw::Action(owner, &Owner::Tick));
  // Eight frames are 2 s, two whole intervals, and none of that time counts before ToStart.
  Frames(8);
  EXPECT_EQ(owner->ticks, 0) << "set but never started";
  timer->ToStart();
  Frames(3);
  EXPECT_EQ(owner->ticks, 0) << "the first firing comes after a full interval, not at start";
  Frames(1);
  EXPECT_EQ(owner->ticks, 1);
  Frames(4);
  EXPECT_EQ(owner->ticks, 2);
}

TEST_F(TimerTest, StopResumeRestartAndLongFrames) {
  timer->Set(1.0f, false, sw::Action(owner, &Owner::Tick));
  timer->ToStart();
  Frames(3);
  timer->Stop();
  // 0.75 s was counted before the stop. These 2.5 s add nothing, so a single frame afterwards
  // completes the interval.
  Frames(10);
  timer->ToStart();
  Frames(1);
  EXPECT_EQ(owner->ticks, 1) << "stop and start keep the counted time";

  Frames(3);
  // Again 0.75 s is counted, and Restart throws it away; otherwise the next frame would fire.
  timer->Restart();
  Frames(3);
  EXPECT_EQ(owner->ticks, 1) << "restart counts a full new interval";
  Frames(1);
  EXPECT_EQ(owner->ticks, 2);
}

TEST_F(TimerTest, ALongFrameFiresOnceForEachIntervalItSpansAndCarriesTheRest) {
  timer->Set(0.125f, false, sw::Action(owner, &Owner::Tick));
  timer->ToStart();
  RunFrames(1, 0.3125f);  // two and a half intervals
  EXPECT_EQ(owner->ticks, 2);
  // 0.3125 s less two intervals of 0.125 s leaves 0.0625 s, and this frame completes the third.
  // Nothing is then left over, so the next frame does not fire.
  RunFrames(1, 0.0625f);
  EXPECT_EQ(owner->ticks, 3) << "the half interval left over counts towards the next";
  RunFrames(1, 0.0625f);
  EXPECT_EQ(owner->ticks, 3);
}

// The tower's check runs every 0.05 s: 20 times a second whatever the frame rate, although
// three frames of 1/60 s add up to a little less than 0.05 in float.
class TimerRateTest : public TimerTest, public ::testing::WithParamInterface<float> {};

TEST_P(TimerRateTest, FiresTwentyTimesASecondAtAnyFrameRate) {
  const float fps = GetParam();
  timer->Set(0.05f, false, sw::Action(owner, &Owner::Tick));
  timer->ToStart();
  // Ten seconds of frames, 600 at 60 a second and 130 at 13. With 130 frames for 200 firings, some
  // frames must fire twice; a timer that fired at most once a frame would stop at 130.
  RunFrames(static_cast<int>(std::lround(fps * 10.0f)), 1.0f / fps);
  // The tolerance of one allows for rounding that puts the last firing just past the end.
  EXPECT_NEAR(owner->ticks, 200, 1) << "in 10 s";
}

INSTANTIATE_TEST_SUITE_P(FramesASecond, TimerRateTest,
                         ::testing::Values(60.0f, 40.0f, 30.0f, 15.0f, 13.0f));

TEST_F(TimerTest, ADelayHoldsTheFiringsBackAndThenFiresOnce) {
  timer->delay = 1.0f;
  timer->Set(0.25f, false, sw::Action(owner, &Owner::Tick));
  timer->ToStart();
  Frames(3);
  EXPECT_EQ(owner->ticks, 0);
  Frames(1);
  EXPECT_EQ(owner->ticks, 1) << "the delay's four intervals fire once, at its end";
  // With the delay over, each 0.25 s frame is one interval and fires once.
  Frames(2);
  EXPECT_EQ(owner->ticks, 3);
}

TEST_F(TimerTest, ARepeatLimitOfThreeFiresTwiceThenCompletes) {
  int completed = 0;
  // The limit is one more than the number of ticks: the third interval completes the timer instead
  // of ticking.
  timer->repeatCount = 3;
  timer->onCompleteEvent.Add(sw::Action([&] { completed++; }));
  timer->Set(0.5f, false, sw::Action(owner, &Owner::Tick));
  timer->ToStart();
  // 5 s would hold ten intervals, so the count shows that the timer really stopped.
  Frames(20);
  EXPECT_EQ(owner->ticks, 2);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(timer->isEnabled());
}

TEST_F(TimerTest, WaitModeArmsAndFiresOnlyOnRequest) {
  // With true as the second argument, a finished interval only arms the timer, and the firing
  // waits for IsToInvoke.
  timer->Set(1.0f, true, sw::Action(owner, &Owner::Tick));
  timer->ToStart();
  timer->IsToInvoke();  // nothing armed yet: dropped
  Frames(6);
  EXPECT_EQ(owner->ticks, 0);
  timer->IsToInvoke();
  Frames(1);
  EXPECT_EQ(owner->ticks, 1);
  // Counting resumes from the firing frame; the armed time was not counted.
  Frames(3);
  // Only 0.75 s has been counted since the firing, so this request is dropped and not remembered:
  // the next frame fills the interval without firing.
  timer->IsToInvoke();
  Frames(1);
  EXPECT_EQ(owner->ticks, 1);
  Frames(1);
  timer->IsToInvoke();
  Frames(1);
  EXPECT_EQ(owner->ticks, 2);
}

TEST_F(TimerTest, TimeScaleZeroHoldsTimersAndDelayedCalls) {
  bool delayed = false;
  timer->Set(0.5f, false, sw::Action(owner, &Owner::Tick));
  timer->ToStart();
  owner->StartRoutine(DelayToInvoke::DelayToInvokeDo([&] { delayed = true; }, 0.5f));
  sw::Time::SetTimeScale(0.0f);
  Frames(20);
  EXPECT_EQ(owner->ticks, 0);
  EXPECT_FALSE(delayed);
  sw::Time::SetTimeScale(1.0f);
  // Two frames make exactly 0.5 s, so both fire only if they counted nothing while held but kept
  // running.
  Frames(2);
  EXPECT_EQ(owner->ticks, 1);
  EXPECT_TRUE(delayed);
}

TEST_F(TimerTest, DelayedCallsWaitTheirTimeAndDieWithTheirComponent) {
  // Each call adds a different amount, 1, 100 or 1000, so the sum tells which ones fired.
  int fired = 0;
  owner->StartRoutine(DelayToInvoke::DelayToInvokeDo([&] { fired++; }, 3.0f));
  Owner* doomed = scene->CreateGameObject("doomed")->AddComponent<Owner>();
  doomed->StartRoutine(DelayToInvoke::DelayToInvokeDo([&] { fired += 100; }, 1.0f));
  Owner* hidden = scene->CreateGameObject("hidden")->AddComponent<Owner>();
  hidden->StartRoutine(DelayToInvoke::DelayToInvokeDo([&] { fired += 1000; }, 1.0f));
  RunFor(0.5f);
  scene->Destroy(&doomed->gameObject());
  hidden->gameObject().SetActive(false);
  // Brings the total to 2.9 s: past the 1 s of the other two calls, just short of the first one's
  // 3 s.
  RunFor(2.4f);
  EXPECT_EQ(fired, 0);
  hidden->gameObject().SetActive(true);
  RunFor(0.2f);
  EXPECT_EQ(fired, 1) << "at 3 s, once; the destroyed and the deactivated ones never";
  // A routine merely paused by the deactivation would have 0.5 s left, more than the 0.2 s just
  // run, so this longer stretch is what would reveal it.
  RunFor(5.0f);
  EXPECT_EQ(fired, 1);
}

}  // namespace
