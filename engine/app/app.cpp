#include "engine/app/app.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/prefs/prefs.h"

namespace sw {
namespace {

constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

}  // namespace

int RunApp(int argc, const char* const* argv, const GameHooks& hooks) {
  // Initialization.
  AppOptions options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, &error)) {
    std::fprintf(stderr, "stackwood: %s\n%s", error.c_str(), Usage());
    return 2;
  }
  if (options.help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  if (options.checkData) {
    return hooks.checkData ? hooks.checkData(options.checkDataDir) : 0;
  }

  InputScript script;
  if (!options.inputFile.empty() && !script.LoadFile(options.inputFile, &error)) {
    std::fprintf(stderr, "stackwood: %s\n", error.c_str());
    return 1;
  }
  if (!options.traceFile.empty() && !Trace::Open(options.traceFile, &error)) {
    std::fprintf(stderr, "stackwood: %s\n", error.c_str());
    return 1;
  }
  const std::string dataFolder =
      options.dataDir.empty() ? Prefs::DefaultFolder() : options.dataDir;
  if (!Prefs::Open(dataFolder, &error)) {
    std::fprintf(stderr, "stackwood: %s\n", error.c_str());
    return 1;
  }
  Application::SetPersistentDataPath(dataFolder);
  Application::SetHeadless(options.headless);
  Screen::SetSize(options.width, options.height);
  Application::ResetQuit();
  Time::Reset();
  Input::Reset();
  if (options.seed) {
    Random::InitState(*options.seed);
  }

  int exitCode = 0;
  {
    Scene scene;
    scene.SetRenderEnabled(!options.headless);
    if (hooks.buildScene && !hooks.buildScene(scene, options, &error)) {
      std::fprintf(stderr, "stackwood: %s\n", error.c_str());
      Trace::Close();
      return 1;
    }

    // Main loop.
    long frame = 0;
    auto last = std::chrono::steady_clock::now();
    while (!Application::quitRequested()) {
      if (options.frames && frame >= *options.frames) {
        break;
      }
      // Poll input.
      Input::BeginFrame();
      script.FeedUpTo(Time::timeAsDouble());

      // Run the frame: headless runs at a fixed frame time, so that a run can be repeated.
      float dt = kHeadlessFrameTime;
      if (!options.headless) {
        const auto now = std::chrono::steady_clock::now();
        dt = std::chrono::duration<float>(now - last).count();
        last = now;
      }
      scene.RunFrame(dt);
      if (hooks.afterFrame) {
        hooks.afterFrame(scene, options);
      }
      frame++;
      if (!options.headless) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    exitCode = Application::exitCode();
  }

  // De-initialization.
  Trace::Close();
  Prefs::Close();
  return exitCode;
}

}  // namespace sw
