#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "game/audio/android_taptic.h"
#include "game/audio/jni/test_jvm.h"
#include "game/audio/vibrator_manager.h"
#include "support/scene_fixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Calls = std::vector<std::string>;

// The two strings lie on either side of a change of interface: with 25 durations go straight to
// vibrate, with 26 haptic levels go through an effect object first.
constexpr const char* kApi25 = "Android OS 7.1.1 / API-25 (NMF26F/3425388)";
constexpr const char* kApi26 = "Android OS 8.0.0 / API-26 (OPR6.170623.013/4283548)";

// A scene with the vibration manager, switched on, and the bridge attached to the test JVM with
// a fresh activity. Log lines are kept for the error cases.
class AndroidTapticTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Everything below needs the JVM, so a failed start ends the set-up here.
    ASSERT_NE(TestJvm::Env(), nullptr);
    _previousSink =
        sw::Log::SetSink([this](sw::Log::Level, std::string_view line) { log.emplace_back(line); });
    // The failure mode is a static Java field and would otherwise carry over from an earlier test.
    TestJvm::FailVibratorWith(nullptr);
    // Stored before the component is added, because the manager reads the switch when it starts.
    sw::Prefs::SetInt("VibratorEnable", 1);
    scene->CreateGameObject("Vibrator")->AddComponent<VibratorManager>();
    Attach(kApi26, true);
  }
  // The sink captures this fixture, so the previous one has to be back before the fixture is
  // destroyed. Emptying the record keeps leftover calls out of the next test.
  void TearDown() override {
    AndroidTaptic::Detach();
    TestJvm::FailVibratorWith(nullptr);
    TestJvm::TakeCalls();
    sw::Log::SetSink(_previousSink);
    SceneTest::TearDown();
  }

  // Starts the activity before attaching, so that the bridge meets one with the wanted service,
  // and then drops the record. Tests call it again to change the API level or remove the vibrator.
  // The service look-up is not lost here, as it comes with the first vibration.
  void Attach(const char* operatingSystem, bool withVibrator) {
    TestJvm::StartActivity(withVibrator);
    AndroidTaptic::Attach(TestJvm::Env(), operatingSystem);
    TestJvm::TakeCalls();
  }
  // The calls to the vibrator and the effect factory, without the service look-up.
  static Calls VibratorCalls() {
    // Taking also empties the record, so some tests call this just to discard earlier calls.
    Calls calls = TestJvm::TakeCalls();
    std::erase(calls, "getSystemService(vibrator)");
    return calls;
  }

  std::vector<std::string> log;

 private:
  sw::Log::Sink _previousSink;
};

// A waveform reads as timings, amplitudes and repeat index. Level 4 waits 0 ms, vibrates 20 ms at
// 40, pauses 20 ms and vibrates 80 ms at 255; the -1 means no repeat. API 25 gets the same timings
// without amplitudes. Levels 0 and 1 share one pulse.
TEST_F(AndroidTapticTest, EachHapticLevelPlaysItsPatternOnBothApiLevels) {
  const std::string success26 = "waveform([0, 20, 20, 80], [0, 40, 0, 255], -1)";
  const std::string warning26 = "waveform([0, 80, 20, 40], [0, 255, 0, 120], -1)";
  const std::string failure26 =
      "waveform([0, 40, 20, 40, 20, 80, 20, 20], [0, 120, 0, 120, 0, 255, 0, 40], -1)";
  const struct {
    const char* os;
    int level;
    Calls calls;
  } cases[] = {
      {kApi26, 0, {"create oneShot(20, 40)", "vibrate(oneShot(20, 40))"}},
      {kApi26, 1, {"create oneShot(20, 40)", "vibrate(oneShot(20, 40))"}},
      {kApi26, 2, {"create oneShot(40, 120)", "vibrate(oneShot(40, 120))"}},
      {kApi26, 3, {"create oneShot(80, 255)", "vibrate(oneShot(80, 255))"}},
      {kApi26, 4, {"create " + success26, "vibrate(" + success26 + ")"}},
      {kApi26, 5, {"create " + warning26, "vibrate(" + warning26 + ")"}},
      {kApi26, 6, {"create " + failure26, "vibrate(" + failure26 + ")"}},
      {kApi26, 7, {}},
      {kApi26, -1, {}},
      {kApi25, 0, {"vibrate(20)"}},
      {kApi25, 1, {"vibrate(20)"}},
      {kApi25, 2, {"vibrate(40)"}},
      {kApi25, 3, {"vibrate(80)"}},
      {kApi25, 4, {"vibrate([0, 20, 20, 80], -1)"}},
      {kApi25, 5, {"vibrate([0, 80, 20, 40], -1)"}},
      {kApi25, 6, {"vibrate([0, 40, 20, 40, 20, 80, 20, 20], -1)"}},
      {kApi25, 7, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.os) + ", level " + std::to_string(c.level));
    Attach(c.os, true);
    VibratorManager::Trigger(c.level);
    EXPECT_EQ(VibratorCalls(), c.calls);
  }
  // Levels outside the range, 7 and -1, are dropped without a log line.
  EXPECT_THAT(log, ElementsAre());
}

// On API 26 the effect is created before the missing service matters, so the create line stands
// alone. API 25 has no such first step and records nothing. A missing vibrator is not treated as
// an error.
TEST_F(AndroidTapticTest, WithoutAVibratorOneShotsFallBackToNothingAndWaveformsDoNothing) {
  const struct {
    const char* os;
    int level;
    Calls calls;
  } cases[] = {
      {kApi26, 3, {"create oneShot(80, 255)"}},
      {kApi26, 4, {"create waveform([0, 20, 20, 80], [0, 40, 0, 255], -1)"}},
      {kApi25, 3, {}},
      {kApi25, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.os) + ", level " + std::to_string(c.level));
    Attach(c.os, false);
    VibratorManager::Trigger(c.level);
    EXPECT_EQ(VibratorCalls(), c.calls);
  }
  EXPECT_THAT(log, ElementsAre());
}

TEST_F(AndroidTapticTest, TheHandlesAreObtainedOnceAndKept) {
  VibratorManager::Trigger(3);
  VibratorManager::Trigger(1);
  // Takes the unfiltered record, since the look-up is the point: it must appear once, ahead of the
  // first effect, although two levels were triggered.
  EXPECT_THAT(TestJvm::TakeCalls(),
              ElementsAre("getSystemService(vibrator)", "create oneShot(80, 255)",
                          "vibrate(oneShot(80, 255))", "create oneShot(20, 40)",
                          "vibrate(oneShot(20, 40))"));
}

// A single duration goes to plain vibrate even on API 26, while a pattern goes through the factory
// there. The pattern has no amplitudes, and its repeat index 1 is passed on unchanged.
TEST_F(AndroidTapticTest, TheCallsTheGameDoesNotMakeSpeakTheSameInterface) {
  // Static, so that the lambdas can use it without a capture; with one they would not convert to
  // the function pointer in the table.
  static constexpr int64_t kPattern[] = {0, 10, 30};
  const struct {
    const char* os;
    void (*call)();
    Calls calls;
  } cases[] = {
      {kApi26, [] { AndroidTaptic::Vibrate(); }, {"vibrate(40)"}},
      {kApi26, [] { AndroidTaptic::AndroidVibrate(55); }, {"vibrate(55)"}},
      {kApi26, [] { AndroidTaptic::AndroidCancelVibrations(); }, {"cancel()"}},
      {kApi26,
       [] { AndroidTaptic::AndroidVibrate(std::span<const int64_t>(kPattern), 1); },
       {"create waveform([0, 10, 30], 1)", "vibrate(waveform([0, 10, 30], 1))"}},
      {kApi25,
       [] { AndroidTaptic::AndroidVibrate(std::span<const int64_t>(kPattern), 1); },
       {"vibrate([0, 10, 30], 1)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.os);
    Attach(c.os, true);
    c.call();
    EXPECT_EQ(VibratorCalls(), c.calls);
  }
}

TEST_F(AndroidTapticTest, AnErrorInTheVibratorIsLoggedAndNeverReachesTheCaller) {
  TestJvm::FailVibratorWith("state");
  EXPECT_NO_THROW(VibratorManager::Trigger(4));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("java.lang.IllegalStateException: vibrator needs the VIBRATE"));

  // The bridge stays usable afterwards.
  TestJvm::FailVibratorWith(nullptr);
  // Discards whatever the failed attempt recorded, so the last check sees the later trigger alone.
  VibratorCalls();
  VibratorManager::Trigger(3);
  EXPECT_THAT(VibratorCalls(), ElementsAre("create oneShot(80, 255)", "vibrate(oneShot(80, 255))"));
}

TEST_F(AndroidTapticTest, ANullReferenceInsideIsLoggedWithItsStackTrace) {
  TestJvm::FailVibratorWith("null");
  Attach(kApi25, true);
  EXPECT_NO_THROW(VibratorManager::Trigger(2));
  // The message and its stack frames arrive as one log entry, so all three checks look into the
  // same string.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("AndroidTaptic: java.lang.NullPointerException"));
  EXPECT_THAT(log[0], HasSubstr("\tat android.os.Vibrator.record"));
  EXPECT_THAT(log[0], HasSubstr("\tat android.os.Vibrator.vibrate"));
}

TEST_F(AndroidTapticTest, AnUnreadableApiLevelIsLoggedAndNothingVibrates) {
  // The vibrator is present here, so the silence can come only from the string without an API
  // level.
  Attach("Linux 6.1.0-13-amd64", true);
  VibratorManager::Trigger(3);
  EXPECT_THAT(VibratorCalls(), ElementsAre());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("no API level"));
}

TEST_F(AndroidTapticTest, WithVibrationOffNoCallReachesTheBridge) {
  sw::Prefs::SetInt("VibratorEnable", 0);
  // The stored value is read at a manager's start, so a second manager is added to bring the
  // change into effect.
  scene->CreateGameObject("Second")->AddComponent<VibratorManager>();
  Attach(kApi26, true);
  VibratorManager::Trigger(4);
  // Unfiltered on purpose: even a service look-up would show that the bridge had been reached.
  EXPECT_THAT(TestJvm::TakeCalls(), ElementsAre());

  VibratorManager::Switch();
  VibratorManager::Trigger(4);
  // The two calls are the creation of the waveform and its vibration.
  EXPECT_EQ(VibratorCalls().size(), 2u);
}

TEST_F(AndroidTapticTest, UpdateTriggerVibratesAtMostOnceAnInterval) {
  VibratorManager::UpdateTrigger(1, 0.0f);  // starts the interval now
  VibratorCalls();
  std::vector<int> framesWithPulse;
  for (int frame = 1; frame <= 60; ++frame) {
    RunFrames(1);
    VibratorManager::UpdateTrigger(1, 0.1f);
    if (!VibratorCalls().empty()) {
      framesWithPulse.push_back(frame);
    }
  }
  // At 60 frames a second, 0.1 s is 6 frames, or 7 when the summed time falls just short. Sixty
  // frames therefore hold between 60 / 7, rounded down to 8, and 60 / 6 = 10 pulses.
  ASSERT_GE(framesWithPulse.size(), 8u);
  ASSERT_LE(framesWithPulse.size(), 10u);
  // Zero stands for the pulse before the loop, so the first gap is checked as well.
  int previous = 0;
  for (int frame : framesWithPulse) {
    EXPECT_TRUE(frame - previous == 6 || frame - previous == 7) << "pulse at frame " << frame;
    previous = frame;
  }
}

}  // namespace
