#include "engine/app/app.h"

#include <stdlib.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/app/android_safe_area.h"
#include "engine/app/app_lifecycle.h"
#include "engine/app/frame_pacer.h"
#include "engine/app/run_record.h"
#include "engine/audio/audio_device.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/on_demand_rendering.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/fields/regular_file.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/render/screen_capture.h"
#include "engine/render/window.h"
#include "engine/ui/font_cache.h"
#include "engine/ui/safe_area.h"

namespace sw {
namespace {

// While the window has lost the focus, the loop only looks for events this often.
constexpr auto kPausedPoll = std::chrono::milliseconds(50);

// A seed from the system's entropy, so that players do not see the same gates every run. Kept
// within 53 bits: it reads back exactly from the trace by any JSON reader.
uint64_t EntropySeed() {
  std::random_device device;
  const uint64_t high = device();
  const uint64_t low = device();
  return ((high << 32) | low) & ((uint64_t{1} << 53) - 1);
}

// NOTE: the one piece of process-wide mutable state of the main loop: a signal handler may do no
// more than set a flag of this type. SIGTERM or SIGINT ends the run after the frame in progress,
// through the same way out as a closed window: the settings are saved, the exit code is 0.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  gStopSignal = signal;
}

// Catches SIGTERM and SIGINT for the length of a run, with or without a window (the window's
// library then leaves them to us), and puts back what was there before.
class StopSignals {
 public:
  StopSignals() {
    gStopSignal = 0;
    struct sigaction action = {};
    action.sa_handler = &OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &_term);
    sigaction(SIGINT, &action, &_int);
  }
  ~StopSignals() {
    sigaction(SIGTERM, &_term, nullptr);
    sigaction(SIGINT, &_int, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool received() const { return gStopSignal != 0; }

 private:
  struct sigaction _term = {};
  struct sigaction _int = {};
};

// The settings file of a data folder as it is, before the store reads it; none when there is no
// readable file.
std::optional<std::string> ReadSettingsFile(const std::string& folder) {
  std::string text;
  std::string why;
  if (!ReadRegularFile((std::filesystem::path(folder) / "settings.json").string(),
                       Prefs::kMaxFileBytes, text, why)) {
    return std::nullopt;
  }
  return text;
}

// The trace names the settings a run starts from: the file's values, or null when there is no
// file or it is not a JSON object (the store then starts on defaults, and says so).
nlohmann::json SettingsForTrace(const std::optional<std::string>& text) {
  if (!text) {
    return nullptr;
  }
  nlohmann::json values = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  return values.is_object() ? values : nlohmann::json(nullptr);
}

// The data folder of a replay: made empty under the system's temporary folder, given the
// record's settings file, and removed with everything in it when the run ends.
class ScratchFolder {
 public:
  ScratchFolder() = default;
  ~ScratchFolder() {
    if (!_path.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(_path, ignored);
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool Make(const std::optional<std::string>& settings, std::string* error) {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "stackwood-replay-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
      *error = "cannot make a folder for the replay under the temporary folder";
      return false;
    }
    _path = pattern;
    if (settings) {
      std::ofstream out(std::filesystem::path(_path) / "settings.json", std::ios::binary);
      out << *settings;
      if (!out.flush()) {
        *error = "cannot write the replay's settings file in " + _path;
        return false;
      }
    }
    return true;
  }
  const std::string& path() const { return _path; }

 private:
  std::string _path;
};

// Closes one of the process-wide resources when the run leaves its scope, on every path.
class Closer {
 public:
  explicit Closer(void (*close)()) : _close(close) {}
  ~Closer() { _close(); }
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;

 private:
  void (*_close)();
};

}  // namespace

int RunApp(int argc, const char* const* argv, const GameHooks& hooks) {
  // Initialization.
  AppOptions options;
  std::string error;
  const GameOptionParser* const gameOptions = hooks.options.get();
  if (!ParseCommandLine(argc, argv, gameOptions, options, &error)) {
    std::fprintf(stderr, "stackwood: %s\n%s", error.c_str(), Usage(gameOptions).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(Usage(gameOptions).c_str(), stdout);
    return 0;
  }
  if (options.checkData) {
    return hooks.checkData ? hooks.checkData(options.checkDataDir) : 0;
  }

  // A replay starts as its record says.
  RunReplay replay;
  const bool replaying = !options.replayFile.empty();
  if (replaying) {
    if (!replay.Load(options.replayFile, gameOptions, &error)) {
      std::fprintf(stderr, "stackwood: %s\n", error.c_str());
      return 1;
    }
    const RunStart& start = replay.start();
    options.seed = start.seed;
    options.width = start.width;
    options.height = start.height;
    options.frames = start.frames;
    options.game = start.game;
    options.safeArea = start.safeArea;
  }

  InputScript script;
  if (!options.inputFile.empty() && !script.LoadFile(options.inputFile, &error)) {
    std::fprintf(stderr, "stackwood: %s\n", error.c_str());
    return 1;
  }
  // The trace closes after the settings store, whose last writes may still report a failure.
  const Closer closeTrace(&Trace::Close);
  // A replay plays in a folder of its own, from the settings file of its record: the player's
  // own progress is neither read nor written.
  ScratchFolder replayFolder;
  if (replaying && !replayFolder.Make(replay.start().settings, &error)) {
    std::fprintf(stderr, "stackwood: %s\n", error.c_str());
    return 1;
  }
  const std::string dataFolder = replaying                 ? replayFolder.path()
                                 : options.dataDir.empty() ? Prefs::DefaultFolder()
                                                           : options.dataDir;
  // The settings file as this run finds it, before the store reads (and maybe mends) it.
  const std::optional<std::string> startingSettings = ReadSettingsFile(dataFolder);
  // The run's settings store: saves leave the frame for its writer thread, and whatever is
  // pending is written when the run ends, on every path.
  PrefsStore prefs(PrefsStore::Writes::kInBackground);
  if (!prefs.Open(dataFolder, &error)) {
    std::fprintf(stderr, "stackwood: %s\n", error.c_str());
    return 1;
  }
  // The trace opens once the data folder is this run's: a game refused because another plays on
  // the folder must not empty that game's trace when both were given the same file.
  if (!options.traceFile.empty() && !Trace::Open(options.traceFile, &error)) {
    std::fprintf(stderr, "stackwood: %s\n", error.c_str());
    return 1;
  }
  // The audio output closes after the scene and its sounds are gone.
  const Closer closeAudio(&AudioDevice::Close);
  Application::SetPersistentDataPath(dataFolder);
  Application::SetHeadless(options.headless);
  Screen::SetSize(options.width, options.height);
  Application::ResetQuit();
  Time::Reset();
  Input::Reset();
  OnDemandRendering::Reset();
  if (!options.seed) {
    options.seed = EntropySeed();
  }
  Random::InitState(*options.seed);
  Trace::Event("seed", {{"seed", *options.seed}});
  Trace::Event("settings", {{"file", SettingsForTrace(startingSettings)}});

  // From here on, a stop signal ends the run cleanly instead of killing the process.
  const StopSignals stopSignals;

  // The window comes before the scene, so that the scene's components see the real screen size,
  // and goes after it, so that the renderer's GL objects go while their context still exists.
  std::unique_ptr<Window> window;
  if (!options.headless) {
    window = Window::Open(options.width, options.height, "Stackwood", &error);
    if (window == nullptr) {
      std::fprintf(stderr, "stackwood: %s; run with --headless to play without a window\n",
                   error.c_str());
      return 1;
    }
  }

  // The record starts once the screen has its real size.
  RunRecorder recorder;
  if (!options.recordFile.empty()) {
    const RunStart start{*options.seed, Screen::width(),  Screen::height(), options.frames,
                         options.game,  startingSettings, options.safeArea};
    if (!recorder.Open(options.recordFile, start, gameOptions, &error)) {
      std::fprintf(stderr, "stackwood: %s\n", error.c_str());
      return 1;
    }
  }

  int exitCode = 0;
  {
    Scene scene;
    scene.SetRenderEnabled(!options.headless);
    if (window != nullptr) {
      scene.System<Renderer>();
    }
    // The screens keep clear of the display's cutout and corners from their first frame on.
    scene.System<SafeAreaInsets>().insets = options.safeArea;
    if (hooks.buildScene && !hooks.buildScene(scene, options, &error)) {
      std::fprintf(stderr, "stackwood: %s\n", error.c_str());
      return 1;
    }

    // On a phone the system sends the app to the background and back, may end it, and may ask
    // for memory; only a run with a window hears of it.
    std::unique_ptr<AppLifecycle> lifecycle;
    if (window != nullptr) {
      lifecycle = std::make_unique<AppLifecycle>(&Prefs::Flush);
    }
    int backgroundsSeen = 0;
    int lowMemorySeen = 0;
    bool away = false;

    // On a phone the insets come from the window, and change with its shape: they are asked
    // for again whenever the screen's size changes and otherwise once a second.
    constexpr long kInsetsPoll = 60;
    int insetsWidth = 0;
    int insetsHeight = 0;

    // Main loop, paced by the display's vsync or else held to 60 frames a second.
    FramePacer pacer(window != nullptr && window->vsync(),
                     window != nullptr ? window->refreshRate() : 0);
    long frame = 0;
    // The frame dump, when asked for: taken from the first frame drawn from that one on.
    FrameDump dump;
    bool dumpWritten = false;
    bool dumpFailed = false;
    size_t pass = 0;  // of a replay
    std::pair<int, int> replayScreen{options.width, options.height};
    bool paused = false;
    auto last = std::chrono::steady_clock::now();
    while (!Application::quitRequested() && !stopSignals.received()) {
      if (options.frames && frame >= *options.frames) {
        break;
      }
      // Poll input: the window's events, then the script's.
      Input::BeginFrame();
      if (window != nullptr) {
        if (!window->PumpEvents()) {
          break;
        }
        if (lifecycle->TakeFlushWanted()) {
          Prefs::Flush();
        }
        if (lifecycle->terminating()) {
          break;
        }
        // In the background the game pauses: no frame runs, so game time stops, and the sound
        // stops where it is. The loop may also have slept through a whole stay in the
        // background (a phone holds it in the event pump), which it learns from the count.
        if (lifecycle->backgroundCount() != backgroundsSeen) {
          backgroundsSeen = lifecycle->backgroundCount();
          away = true;
          AudioDevice::SetPaused(true);
        }
        if (lifecycle->inBackground()) {
          std::this_thread::sleep_for(kPausedPoll);
          last = std::chrono::steady_clock::now();
          continue;
        }
        if (away) {
          // Back in the foreground: what was held when the app left was never released, and
          // the time away is no frame time.
          away = false;
          window->ReleaseHeldInput();
          AudioDevice::SetPaused(false);
          OnDemandRendering::RequestRender();
          last = std::chrono::steady_clock::now();
        }
        // Glyphs are drawn again as text needs them.
        if (lifecycle->lowMemoryCount() != lowMemorySeen) {
          lowMemorySeen = lifecycle->lowMemoryCount();
          FontCache::Instance().DropGlyphs();
        }
        // NOTE: a paused game keeps its time scale; the clock simply does not run meanwhile.
        if (!window->focused()) {
          // A phone may end a paused game without warning: what it earned is on disk first.
          if (!paused) {
            prefs.Flush();
            paused = true;
          }
          std::this_thread::sleep_for(kPausedPoll);
          last = std::chrono::steady_clock::now();
          continue;
        }
        paused = false;
      }
      if (Screen::width() != insetsWidth || Screen::height() != insetsHeight ||
          frame % kInsetsPoll == 0) {
        insetsWidth = Screen::width();
        insetsHeight = Screen::height();
        ReadAndroidSafeArea(scene.System<SafeAreaInsets>().insets);
      }
      // A replay feeds what its record says in place of every source, the window's included.
      const RunPass* recorded = nullptr;
      if (replaying) {
        if (pass >= replay.passes().size()) {
          break;
        }
        recorded = &replay.passes()[pass++];
        Input::Restore(*recorded->input);
        if (recorded->screen) {
          replayScreen = *recorded->screen;
        }
        Screen::SetSize(replayScreen.first, replayScreen.second);
      } else {
        // NOTE: the script runs on real frame time: a frozen game (time scale 0, as after the
        // screenshot key) still gets the rest of its input.
        script.FeedUpTo(Time::unscaledTime());
        if (hooks.beforeFrame) {
          hooks.beforeFrame(scene, options);
        }
      }
      // Escape quits, from the keyboard or from a script, with or without a window.
      if (Input::GetKeyDown("Escape") || (recorded != nullptr && !recorded->dt)) {
        recorder.Pass(Input::Snapshot(), std::nullopt, Screen::width(), Screen::height());
        break;
      }

      // Run the frame: headless runs at a fixed frame time, so that a run can be repeated.
      float dt = options.frameTime;
      if (recorded != nullptr) {
        dt = *recorded->dt;
      } else if (!options.headless) {
        const auto now = std::chrono::steady_clock::now();
        dt = std::chrono::duration<float>(now - last).count();
        last = now;
      }
      Renderer* renderer = scene.FindSystem<Renderer>();
      if (options.dumpFrame && frame + 1 == *options.dumpFrame && renderer != nullptr) {
        renderer->RequestFrameDump(frame + 1);
      }
      recorder.Pass(Input::Snapshot(), dt, Screen::width(), Screen::height());
      scene.RunFrame(dt);
      if (options.dumpFrame && !dumpWritten && renderer != nullptr &&
          renderer->TakeFrameDump(dump)) {
        dumpWritten = true;
        if (!dump.Save(options.dumpFrameFile, &error)) {
          std::fprintf(stderr, "stackwood: --dump-frame: %s\n", error.c_str());
          dumpFailed = true;
        }
      }
      if (hooks.afterFrame) {
        hooks.afterFrame(scene, options);
      }
      // The frame's changes to the settings, as one write.
      prefs.EndFrame();
      frame++;

      // Present what the frame drew; a frame that drew nothing leaves the last picture up.
      if (window != nullptr) {
        if (scene.renderedThisFrame()) {
          window->Present();
        }
        pacer.Pace(scene.renderedThisFrame());
      }
    }
    exitCode = Application::exitCode();
    prefs.Flush();
    if (options.dumpFrame && !dumpWritten) {
      std::fprintf(stderr, "stackwood: --dump-frame: the run ended before frame %ld drew a scene\n",
                   *options.dumpFrame);
      exitCode = 1;
    }
    if (dumpFailed) {
      exitCode = 1;
    }

    if (!options.screenshotFile.empty()) {
      if (!ScreenCapture::CaptureToPNG(options.screenshotFile, &error)) {
        std::fprintf(stderr, "stackwood: --screenshot: %s%s\n", error.c_str(),
                     options.headless ? " (a --headless run draws nothing)" : "");
        exitCode = 1;
      }
    }
  }

  // De-initialization (the audio output, the settings store and the trace) is done by their
  // closers, after the scene and its sounds are gone.
  return exitCode;
}

}  // namespace sw
