/*
 * Drives RunApp with a small scene and checks what comes out: exit codes, the screenshot and frame
 * dump files, stderr and the game clock. Run supplies the scene through a hook, adds the program
 * name and the data folder to the arguments, and passes on an optional hook called after a frame,
 * through which a test can push SDL events into the running loop. Files go to a folder named after
 * the process and the test, which is removed at the end. EnvOverride undoes changes to the
 * environment when it leaves scope.
 */
#include "engine/app/app.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <stb/stb_image.h>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/frame_dump.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"

namespace sw {
namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvOverride {
 public:
  // A null value unsets the variable. The old value is copied before the change, because setenv
  // and unsetenv may invalidate what getenv returned.
  EnvOverride(const char* name, const char* value) : _name(name) {
    if (const char* old = std::getenv(name)) {
      _old = old;
    }
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvOverride() {
    // An empty _old means the variable did not exist, so it is removed again; one that was set to
    // an empty text is put back as empty.
    if (_old) {
      setenv(_name.c_str(), _old->c_str(), 1);
    } else {
      unsetenv(_name.c_str());
    }
  }

 private:
  std::string _name;
  std::optional<std::string> _old;
};

class AppWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two suites run at once on one machine (two checkouts) apart.
    folder = ::testing::TempDir() + "app_window_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Returns the exit code of RunApp. The scene is one green ground box, one light and one camera,
  // and the numbers the tests compare against come from here.
  int Run(std::vector<std::string> args,
          std::function<void(Scene&, const AppOptions&)> afterFrame = nullptr) {
    GameHooks hooks;
    hooks.afterFrame = std::move(afterFrame);
    hooks.buildScene = [](Scene& scene, const AppOptions&, std::string*) {
      GameObject* ground = scene.CreateGameObject("Ground");
      ground->transform().SetLocalScale({20.0f, 1.0f, 20.0f});
      ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
      ground->AddComponent<MeshRenderer>()->material().color = {0.55f, 0.8f, 0.4f, 1.0f};
      scene.CreateGameObject("Light")->AddComponent<Light>()->transform().SetEulerAngles(
          {55.0f, 30.0f, 0.0f});
      GameObject* camera = scene.CreateGameObject("Camera");
      camera->transform().SetPosition({0.0f, 10.0f, -10.0f});
      camera->transform().LookAt({0.0f, 0.0f, 0.0f});
      camera->AddComponent<Camera>();
      return true;
    };
    args.insert(args.begin(), "stackwood");
    args.insert(args.end(), {"--data-dir", folder});
    // These pointers refer into the strings of args, so args must not change from here until
    // RunApp returns.
    std::vector<const char*> argv;
    for (const std::string& a : args) {
      argv.push_back(a.c_str());
    }
    return RunApp(static_cast<int>(argv.size()), argv.data(), hooks);
  }

  std::string folder;
};

TEST_F(AppWindowTest, WindowedRunWritesTheLastFrameAtTheGivenSize) {
  const std::string shot = folder + "/shot.png";
  EXPECT_EQ(Run({"--frames", "3", "--size", "90x160", "--screenshot", shot}), 0);
  int w = 0;
  int h = 0;
  int channels = 0;
  // The 4 asks for four bytes per pixel whatever the file holds; channels receives the file's own
  // count and is not used for indexing.
  uint8_t* png = stbi_load(shot.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, 90);
  EXPECT_EQ(h, 160);
  // The bottom of the picture shows the ground, not the sky.
  const uint8_t* bottom = png + (static_cast<size_t>(h - 1) * w + w / 2) * 4;
  // Green against blue: the ground's colour has 0.8 green and 0.4 blue. For 90x160 the pixel read
  // is row 159, column 45, at byte (159 * 90 + 45) * 4 = 57420.
  EXPECT_GT(bottom[1], bottom[2]);
  stbi_image_free(png);
}

// The frame dump holds what that frame was given to draw; a run that ends before that frame
// says so in its exit code and leaves no file.
TEST_F(AppWindowTest, DumpFrameWritesTheCameraLightAndObjectsOfThatFrame) {
  const std::string dumpFile = folder + "/f3.json";
  ASSERT_EQ(Run({"--frames", "5", "--size", "90x160", "--dump-frame", "3", dumpFile}), 0);
  FrameDump dump;
  std::string error;
  ASSERT_TRUE(FrameDump::Load(dumpFile, dump, &error)) << error;
  EXPECT_EQ(dump.frame, 3);
  ASSERT_EQ(dump.items.size(), 1u);
  EXPECT_EQ(dump.items[0].mesh, Primitive::Box);
  // glm matrices are indexed by column first: [0][0] is the x scale of the ground, and [3][1] is
  // the y of its position.
  EXPECT_FLOAT_EQ(dump.items[0].model[0][0], 20.0f);
  EXPECT_FLOAT_EQ(dump.items[0].model[3][1], -0.5f);
  EXPECT_FLOAT_EQ(dump.items[0].color.g, 0.8f);
  EXPECT_TRUE(dump.items[0].castShadows);
  EXPECT_FALSE(dump.items[0].instanced);
  EXPECT_NEAR(dump.cameraPosition.y, 10.0f, 1e-5f);
  // The camera looks from (0, 10, -10) at the origin, along (0, -1, 1). Two unit vectors have a
  // dot product of 1 only when they point the same way.
  EXPECT_NEAR(glm::dot(dump.cameraForward, glm::normalize(Vec3(0.0f, -1.0f, 1.0f))), 1.0f, 1e-5f);
  EXPECT_TRUE(dump.shadows);
  EXPECT_LT(dump.lightDirection.y, -0.5f);

  const std::string late = folder + "/f9.json";
  // Frame 9 is never reached in a run of 5 frames.
  EXPECT_EQ(Run({"--frames", "5", "--size", "90x160", "--dump-frame", "9", late}), 1);
  EXPECT_FALSE(std::filesystem::exists(late));
}

// SDL copies the event into its queue, so a local one will do. Pushing is allowed from other
// threads, which matters because the timer callback below may run on one.
void PushWindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

TEST_F(AppWindowTest, LosingFocusPausesTheGameClockAndEscapeQuits) {
  // SDL counts how often a subsystem is started, so this hold on the timer is separate from what
  // RunApp starts and stops. It is given back after the run.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
  int frames = 0;
  // Game time and wall time as each frame ends.
  std::vector<std::pair<float, double>> clocks;
  // Focus goes after the second frame and comes back 0.4 s later; Escape after the fifth.
  const int code =
      Run({"--frames", "100", "--size", "64x96"}, [&frames, &clocks](Scene&, const AppOptions&) {
        frames++;
        clocks.emplace_back(Time::time(), SDL_GetPerformanceCounter() /
                                              static_cast<double>(SDL_GetPerformanceFrequency()));
        if (frames == 2) {
          PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
          SDL_AddTimer(
              400,
              [](Uint32, void*) -> Uint32 {
                PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
                // Zero cancels the timer, so focus comes back once.
                return 0;
              },
              nullptr);
        } else if (frames == 5) {
          SDL_Event escape{};
          escape.type = SDL_KEYDOWN;
          escape.key.keysym.sym = SDLK_ESCAPE;
          SDL_PushEvent(&escape);
        }
      });
  SDL_QuitSubSystem(SDL_INIT_TIMER);
  EXPECT_EQ(code, 0);
  // Fewer than the 100 frames asked for, so it was Escape that ended the run, with no sixth frame
  // after it. The check also guards the indexing of clocks below.
  ASSERT_EQ(frames, 5);
  // Between the second and the third frame the window was away for at least 0.4 s of wall
  // time; the game clock counts only the work of the third frame, however slow the machine.
  const float gameGap = clocks[2].first - clocks[1].first;
  const double wallGap = clocks[2].second - clocks[1].second;
  EXPECT_GT(wallGap, 0.4);
  // With a wall gap of 0.45 s, for example, the game clock may have moved by less than 0.10 s.
  EXPECT_LT(gameGap, wallGap - 0.35) << "the pause was counted as game time";
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(AppWindowTest, WithoutDisplayItSaysSoOnceAndSuggestsHeadless) {
  // The driver choice is cleared as well as both display variables, since a driver named there
  // could open a window without a display.
  const EnvOverride driver("SDL_VIDEODRIVER", nullptr);
  const EnvOverride x11("DISPLAY", nullptr);
  const EnvOverride wayland("WAYLAND_DISPLAY", nullptr);
  ::testing::internal::CaptureStderr();
  const int code = Run({"--frames", "3"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
  // The first line break is also the last character, so the message is exactly one line.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST_F(AppWindowTest, HeadlessRunHasNoFrameToCaptureAndSaysSo) {
  ::testing::internal::CaptureStderr();
  const int code = Run({"--headless", "--frames", "2", "--screenshot", folder + "/shot.png"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The request for a picture fails the run instead of being passed over, and the message names
  // the option that caused it.
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("--screenshot"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(folder + "/shot.png"));
}

}  // namespace
}  // namespace sw
