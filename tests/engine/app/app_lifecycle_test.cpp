#include "engine/app/app_lifecycle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>
#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/font_cache.h"

namespace sw {
namespace {

void PushAppEvent(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

void PushBackground() {
  PushAppEvent(SDL_APP_WILLENTERBACKGROUND);
  PushAppEvent(SDL_APP_DIDENTERBACKGROUND);
}

void PushForeground() {
  PushAppEvent(SDL_APP_WILLENTERFOREGROUND);
  PushAppEvent(SDL_APP_DIDENTERFOREGROUND);
}

double WallSeconds() {
  return SDL_GetPerformanceCounter() / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Runs with an offscreen window, as a phone's run has one, into which the tests push the
// system's reports about the app's life.
class AppLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two suites running at once on one machine out of each other's folder.
    folder = ::testing::TempDir() + "app_lifecycle_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
  }
  void TearDown() override {
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    std::filesystem::remove_all(folder);
  }

  // `frame` is called after each frame with the frame's number, from 1.
  int Run(int frames, std::function<void(int frame)> frame) {
    GameHooks hooks;
    int count = 0;
    hooks.buildScene = [](Scene&, const AppOptions&, std::string*) { return true; };
    hooks.afterFrame = [&count, &frame](Scene&, const AppOptions&) { frame(++count); };
    const std::string frameCount = std::to_string(frames);
    const std::vector<const char*> argv = {"stackwood", "--frames",   frameCount.c_str(), "--size",
                                           "64x96",     "--data-dir", folder.c_str()};
    return RunApp(static_cast<int>(argv.size()), argv.data(), hooks);
  }

  // The value on disk now, -1 if there is none.
  int StoredCoins() const {
    std::ifstream in(folder + "/settings.json");
    const nlohmann::json stored = nlohmann::json::parse(in, nullptr, false);
    return stored.is_object() && stored.contains("coins") ? stored["coins"].get<int>() : -1;
  }

  std::string folder;
};

// What the background did, seen from the frames on either side of it.
struct Stay {
  bool loopSawIt = false;  // else a phone held the loop in the event pump through the stay
};

class AppBackgroundTest : public AppLifecycleTest, public ::testing::WithParamInterface<Stay> {};

TEST_P(AppBackgroundTest, PausesTimeAndSoundFlushesAndLetsGoOfWhatWasHeld) {
  const AudioClip tone("tone", std::vector<int16_t>(2 * AudioClip::kSampleRate, 0));
  // Looked at while the app is in the background, from a timer's thread as the loop sleeps.
  struct Away {
    AudioDevice::Voice voice;
    std::atomic<bool> mixerPaused{false};
  } away;
  AudioDevice::Voice& voice = away.voice;
  std::pair<float, double> before;
  std::pair<float, double> after;
  int coinsOnDisk = -2;
  bool releasedOnReturn = false;
  bool keyHeldOnReturn = true;
  bool pausedOnReturn = true;

  const int code = Run(4, [&](int frame) {
    if (frame == 1) {
      ASSERT_EQ(AudioDevice::output(), AudioDevice::Output::Mixer);
      voice = AudioDevice::Play(tone, true, 1.0f);
      SDL_Event press{};
      press.type = SDL_MOUSEBUTTONDOWN;
      press.button.button = SDL_BUTTON_LEFT;
      press.button.x = 10;
      press.button.y = 10;
      SDL_PushEvent(&press);
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.keysym.sym = SDLK_LEFT;
      SDL_PushEvent(&key);
    } else if (frame == 2) {
      ASSERT_TRUE(Input::GetMouseButton(0));
      ASSERT_TRUE(Input::GetKey("Left"));
      ASSERT_TRUE(voice);
      Prefs::SetInt("coins", 42);
      before = {Time::time(), WallSeconds()};
      PushBackground();
      coinsOnDisk = StoredCoins();
      if (GetParam().loopSawIt) {
        static_cast<void>(SDL_AddTimer(
            300,
            [](Uint32, void* param) -> Uint32 {
              auto* away = static_cast<Away*>(param);
              away->mixerPaused = Mix_Paused(away->voice.channel) == 1;
              PushForeground();
              return 0;
            },
            &away));
      } else {
        // The whole stay passes inside one pass of the loop, as on a phone.
        PushForeground();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
    } else if (frame == 3) {
      after = {Time::time(), WallSeconds()};
      releasedOnReturn = Input::GetMouseButtonUp(0) && !Input::GetMouseButton(0);
      keyHeldOnReturn = Input::GetKey("Left");
      pausedOnReturn = AudioDevice::paused() || Mix_Paused(voice.channel) != 0;
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(coinsOnDisk, 42) << "the settings were not on disk as the app left";
  if (GetParam().loopSawIt) {
    EXPECT_TRUE(away.mixerPaused) << "the sound played on in the background";
  }
  EXPECT_TRUE(releasedOnReturn) << "the finger held as the app left still steers";
  EXPECT_FALSE(keyHeldOnReturn);
  EXPECT_FALSE(pausedOnReturn) << "the sound stayed paused in the foreground";
  // At least 0.3 s of wall time away; the game clock counts only the third frame's own time.
  EXPECT_GT(after.second - before.second, 0.3);
  EXPECT_LT(after.first - before.first, 0.2f) << "the time away was counted as game time";
}

INSTANTIATE_TEST_SUITE_P(Stays, AppBackgroundTest,
                         ::testing::Values(Stay{.loopSawIt = true}, Stay{.loopSawIt = false}),
                         [](const auto& info) {
                           return info.param.loopSawIt ? "LoopSleepsThroughIt"
                                                       : "LoopHeldInTheEventPump";
                         });

TEST_F(AppLifecycleTest, LowMemoryDropsTheGlyphsAndTerminatingEndsTheRunWithTheSettingsKept) {
  int resetsBefore = 0;
  int resetsAfter = 0;
  int lastFrame = 0;
  const int code = Run(100, [&](int frame) {
    lastFrame = frame;
    if (frame == 1) {
      resetsBefore = FontCache::Instance().resets();
      PushAppEvent(SDL_APP_LOWMEMORY);
    } else if (frame == 2) {
      resetsAfter = FontCache::Instance().resets();
      Prefs::SetInt("coins", 7);
      PushAppEvent(SDL_APP_TERMINATING);
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(resetsAfter, resetsBefore + 1);
  EXPECT_EQ(lastFrame, 2) << "the run went on after the system ended the app";
  EXPECT_EQ(StoredCoins(), 7);
}

TEST(AppLifecycle, ListensOnlyWhileItLives) {
  int flushes = 0;
  {
    const AppLifecycle lifecycle([&flushes] { flushes++; });
    PushAppEvent(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_TRUE(lifecycle.inBackground());
    EXPECT_EQ(lifecycle.backgroundCount(), 1);
    PushAppEvent(SDL_APP_DIDENTERBACKGROUND);
    EXPECT_EQ(lifecycle.backgroundCount(), 1) << "one stay counted twice";
    PushAppEvent(SDL_APP_DIDENTERFOREGROUND);
    EXPECT_FALSE(lifecycle.inBackground());
    EXPECT_EQ(flushes, 2);
  }
  PushAppEvent(SDL_APP_WILLENTERBACKGROUND);
  EXPECT_EQ(flushes, 2);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(AppLifecycle, AReportFromTheSystemsThreadLeavesTheFlushToTheLoop) {
  // On a phone the frame may be changing the settings while the system reports: only the loop's
  // own thread flushes.
  int flushes = 0;
  AppLifecycle lifecycle([&flushes] { flushes++; });
  std::thread system([] { PushAppEvent(SDL_APP_WILLENTERBACKGROUND); });
  system.join();
  EXPECT_EQ(flushes, 0);
  EXPECT_TRUE(lifecycle.inBackground());
  EXPECT_TRUE(lifecycle.TakeFlushWanted());
  EXPECT_FALSE(lifecycle.TakeFlushWanted()) << "one report, one flush";
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
}  // namespace sw
