// The command line and the run's resources on every way out of RunApp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/command_line.h"
#include "engine/audio/audio_device.h"
#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/safe_area.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class RunAppPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("stackwood-run-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  int Run(std::vector<std::string> args, const GameHooks& hooks = GameHooks()) {
    args.insert(args.begin(), "stackwood");
    std::vector<const char*> argv;
    for (const auto& a : args) {
      argv.push_back(a.c_str());
    }
    return RunApp(static_cast<int>(argv.size()), argv.data(), hooks);
  }

  fs::path folder;
};

// An empty value or a number with a sign or a space would be ignored or misread: each is a bad
// command line, exit 2 with the usage.
TEST_F(RunAppPathsTest, EmptyValuesAndOddNumbersAreABadCommandLine) {
  const std::vector<std::vector<std::string>> bad = {
      {"--data-dir", ""},   {"--input", ""},        {"--trace", ""},         {"--screenshot", ""},
      {"--check-data", ""}, {"--size", " 540x960"}, {"--size", "+540x+960"}, {"--size", "540x 960"},
      {"--seed", "+5"},     {"--frames", " 5"},     {"--frames", "5 "},
  };
  for (const auto& args : bad) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(args), 2) << args[0] << " '" << args[1] << "'";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("usage: stackwood")) << args[0];
  }
}

TEST_F(RunAppPathsTest, EveryWayOutClosesTheTraceTheSettingsAndTheAudio) {
  const std::string trace = (folder / "trace.jsonl").string();
  // The settings store cannot open (its folder is a file): the trace opened before it closes.
  std::ofstream(folder / "not-a-folder") << "x";
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--headless", "--frames", "1", "--trace", trace, "--data-dir",
                 (folder / "not-a-folder").string()}),
            1);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Trace::enabled());

  // The scene fails to build after it started a sound: the audio output closes too.
  GameHooks badScene;
  badScene.buildScene = [](Scene&, const AppOptions&, std::string* error) {
    AudioDevice::output();
    *error = "scenes/main.json: at /objects/0: expected an object, found 3";
    return false;
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(
      Run({"--headless", "--trace", trace, "--data-dir", (folder / "data").string()}, badScene), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Trace::enabled());
  EXPECT_FALSE(AudioDevice::isOpen());
  EXPECT_TRUE(Prefs::filePath().empty());
}

TEST_F(RunAppPathsTest, EscapeFromAScriptQuitsAHeadlessRun) {
  std::ofstream(folder / "quit.jsonl") << "{\"t\": 0.5, \"key\": \"Escape\"}\n";
  long frames = 0;
  GameHooks hooks;
  hooks.afterFrame = [&](Scene&, const AppOptions&) { ++frames; };
  EXPECT_EQ(Run({"--headless", "--frames", "600", "--data-dir", (folder / "data").string(),
                 "--input", (folder / "quit.jsonl").string()},
                hooks),
            0);
  // Escape arrives in the frame that starts at 0.5 s, the 31st, which then does not run.
  EXPECT_EQ(frames, 30);
}

// A stop signal in the middle of a headless run finishes the frame, keeps what the frame saved
// and exits 0, as closing the window does; the signal's own handling comes back afterwards.
TEST_F(RunAppPathsTest, TermAndIntFinishTheFrameSaveAndExitZero) {
  for (const int signal : {SIGTERM, SIGINT}) {
    const std::string data = (folder / ("data-" + std::to_string(signal))).string();
    long frames = 0;
    GameHooks hooks;
    hooks.afterFrame = [&](Scene&, const AppOptions&) {
      Prefs::SetInt("frames", static_cast<int>(++frames));
      if (frames == 10) {
        std::raise(signal);
      }
    };
    EXPECT_EQ(Run({"--headless", "--frames", "600", "--data-dir", data}, hooks), 0) << signal;
    EXPECT_EQ(frames, 10) << signal;
    std::ifstream in(data + "/settings.json");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_THAT(saved, HasSubstr("\"frames\": 10")) << signal;
    struct sigaction now = {};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
  }
}

// A record that is not one is told by its line and never played; a replay takes its start from
// the record, so options that would start it otherwise are a bad command line.
TEST_F(RunAppPathsTest, ABadRecordIsNamedByItsLineAndAReplayTakesNoStartOptions) {
  const std::string record = (folder / "run.record").string();
  const std::string start =
      R"({"record":1,"seed":7,"width":540,"height":960,"frames":null,"matches":null,)"
      R"("levelDir":"","settings":null})";
  struct Case {
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"", ":1: expected the start of a record"},
      {R"({"record":2})", ":1: expected the start of a record of version 1"},
      {R"({"record":1,"seed":-7,"width":540,"height":960})", ":1: expected the run's start"},
      {start + "\n{\"dt\": 0.016}\nnot json\n", ":3: not a JSON object"},
      {start + "\n{\"dt\": -1}", ":2: expected a time step"},
      {start + "\n{\"dt\": 0.016, \"input\": {\"x\": \"left\", \"y\": 0}}",
       ":2: expected \"input\" as a record writes it"},
      {start + "\n{\"dt\": 0.016, \"screen\": [0, 960]}", ":2: expected \"screen\""},
      {start + "\n{\"wait\": 1}", ":2: expected \"dt\", \"input\" or \"screen\""},
      {start.substr(0, start.size() - 1) + R"(,"safeArea":[100,0,0]})",
       ":1: expected \"safeArea\" as [top, right, bottom, left]"},
  };
  for (const Case& c : cases) {
    std::ofstream(record) << c.text;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--headless", "--replay", record}), 1) << c.text;
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(record + c.says)) << c.text;
  }

  std::ofstream(record) << start << "\n{\"dt\": 0.016}\n";
  for (const std::vector<std::string>& more : {std::vector<std::string>{"--seed", "1"},
                                               {"--frames", "5"},
                                               {"--safe-area", "100,0,0,0"},
                                               {"--data-dir", folder.string()},
                                               {"--record", record}}) {
    std::vector<std::string> args{"--headless", "--replay", record};
    args.insert(args.end(), more.begin(), more.end());
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(args), 2) << more[0];
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr(more[0] + " cannot be given with it"));
  }
  // The good record plays its one frame, and so does one whose last line a kill cut short.
  long frames = 0;
  GameHooks hooks;
  hooks.afterFrame = [&](Scene&, const AppOptions&) { ++frames; };
  EXPECT_EQ(Run({"--headless", "--replay", record}, hooks), 0);
  EXPECT_EQ(frames, 1);
  std::ofstream(record) << start << "\n{\"dt\": 0.016}\n{\"dt\": 0.01";
  frames = 0;
  EXPECT_EQ(Run({"--headless", "--replay", record}, hooks), 0);
  EXPECT_EQ(frames, 1);
}

// The screen's insets shape where every button lies, so a record keeps them and its replay lays
// the screen out as the recorded run did.
TEST_F(RunAppPathsTest, AReplayLaysTheScreenOutWithTheRecordedSafeArea) {
  const std::string record = (folder / "safe.record").string();
  std::vector<ScreenInsets> seen;
  GameHooks hooks;
  hooks.afterFrame = [&](Scene& scene, const AppOptions&) {
    seen.push_back(scene.System<SafeAreaInsets>().insets);
  };
  ASSERT_EQ(Run({"--headless", "--frames", "2", "--safe-area", "100,0,24,8", "--data-dir",
                 (folder / "data").string(), "--record", record},
                hooks),
            0);
  ASSERT_EQ(Run({"--headless", "--replay", record}, hooks), 0);
  const ScreenInsets recorded{100, 0, 24, 8};
  ASSERT_EQ(seen.size(), 4u);
  for (const ScreenInsets& insets : seen) {
    EXPECT_EQ(insets, recorded);
  }
}

}  // namespace
}  // namespace sw
