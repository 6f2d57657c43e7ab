/*
 * Checks the command line parser, the input script loader and whole headless runs of the app.
 * Parser tests call ParseCommandLine directly and look at the options or the message it gives
 * back. Run tests go through a fixture that passes RunApp an argument list and judges the run by
 * its exit code, its stderr and the files it leaves. Hooks let a test act inside a run: afterFrame
 * counts frames or stores settings, and buildScene makes the start fail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/command_line.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input_script.h"
#include "engine/prefs/prefs.h"

#include <nlohmann/json.hpp>

namespace sw {
namespace {

namespace fs = std::filesystem;

// Takes the list by value so that the program name can go in front, where argv has it. Unlike
// main's argv, the array has no null after its last entry, so the parser has to go by the count.
bool Parse(std::vector<const char*> args, AppOptions& options, std::string& error) {
  args.insert(args.begin(), "stackwood");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, &error);
}

TEST(CommandLine, GoodOptions) {
  AppOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--headless", "--seed", "42", "--frames", "600", "--size", "1080x1920",
                     "--data-dir", "/tmp/x", "--trace", "t.jsonl", "--check-data"},
                    o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(*o.seed, 42u);
  EXPECT_EQ(*o.frames, 600);
  EXPECT_EQ(o.width, 1080);
  EXPECT_EQ(o.height, 1920);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_TRUE(o.checkData);
  // The option came last, with no folder after it: the check is on and its folder stays empty.
  EXPECT_TRUE(o.checkDataDir.empty());
  EXPECT_FLOAT_EQ(o.frameTime, 1.0f / 60.0f) << "the default frame time";

  // Seeds are 64-bit: every one of them can be given, the largest included.
  for (const auto& [text, seed] :
       {std::pair{"0", 0ull}, std::pair{"9223372036854775808", 1ull << 63},
        std::pair{"18446744073709551615", ~0ull}}) {
    // Fresh options for each seed, so a value left from the round before cannot pass for this one.
    // The middle seed is 2^63, one more than a signed 64-bit number holds.
    AppOptions s;
    ASSERT_TRUE(Parse({"--seed", text}, s, error)) << text << ": " << error;
    EXPECT_EQ(*s.seed, seed) << text;
  }

  // A cutout's insets, top, right, bottom, left.
  ASSERT_TRUE(Parse({"--safe-area", "100,0,24,8"}, o, error)) << error;
  EXPECT_EQ(o.safeArea, (ScreenInsets{.top = 100, .right = 0, .bottom = 24, .left = 8}));

  // The option takes two values, the frame and then the file. This run has a window: the table of
  // bad command lines below refuses a frame dump together with --headless.
  AppOptions windowed;
  ASSERT_TRUE(Parse({"--dump-frame", "100", "f100.json", "--frames", "100"}, windowed, error))
      << error;
  EXPECT_EQ(*windowed.dumpFrame, 100);
  EXPECT_EQ(windowed.dumpFrameFile, "f100.json");
  EXPECT_EQ(*windowed.frames, 100);
}

TEST(CommandLine, FrameTimes) {
  // Both a fraction and a decimal are read. 1/3 is accepted here and 1/2 is refused below, so the
  // longest frame time allowed lies between them.
  const struct {
    const char* frameTime;
    float seconds;
  } times[] = {
      {"1/15", 1.0f / 15.0f}, {"0.05", 0.05f}, {"1/60", 1.0f / 60.0f}, {"1/3", 1.0f / 3.0f}};
  for (const auto& c : times) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--headless", "--frame-time", c.frameTime}, o, error))
        << c.frameTime << ": " << error;
    EXPECT_FLOAT_EQ(o.frameTime, c.seconds) << c.frameTime;
  }
}

TEST(CommandLine, BadOptionsGetOneLineMessages) {
  // Some rows are bad only as a whole. 18446744073709551616 is 2^64, one past the largest seed.
  // "--input" must not swallow the option after it as its value, and a frame time without
  // --headless is refused. In the last row the insets use up the width: 200 - 100 - 100 = 0.
  const std::vector<std::vector<const char*>> bad = {
      {"--bogus"},
      {"--frames"},
      {"--frames", "0"},
      {"--frames", "ten"},
      {"--seed", "-1"},
      {"--seed", "18446744073709551616"},
      {"--size", "540"},
      {"--size", "10x10"},
      {"--size", "540x960x2"},
      {"--data-dir"},
      {"--input", "--headless"},
      {"--dump-frame", "100"},
      {"--dump-frame", "0", "f.json"},
      {"--dump-frame", "f.json"},
      {"--dump-frame", "10", "f.json", "--headless"},
      {"--headless", "--frame-time", "0"},
      {"--headless", "--frame-time", "1/0"},
      {"--headless", "--frame-time", "1/2"},
      {"--headless", "--frame-time", "-0.1"},
      {"--headless", "--frame-time", "fast"},
      {"--headless", "--frame-time", ".5"},
      {"--headless", "--frame-time"},
      {"--frame-time", "1/15"},
      {"--safe-area", "100,0,0"},
      {"--safe-area", "100,0,0,0,0"},
      {"--safe-area", "100,,0,0"},
      {"--safe-area", "-1,0,0,0"},
      {"--safe-area", "100, 0,0,0"},
      // Nothing left between the insets of a 540x960 screen.
      {"--safe-area", "500,0,460,0"},
      {"--size", "200x300", "--safe-area", "0,100,0,100"},
  };
  for (const auto& args : bad) {
    AppOptions o;
    std::string error;
    EXPECT_FALSE(Parse(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(InputScript, NamesTheBadLine) {
  InputScript script;
  std::string error;
  // The empty second line is skipped, so five lines give four events. Two of them share the time
  // 1.5, which is allowed: a time may repeat but not go back.
  EXPECT_TRUE(
      script.LoadText("{\"t\": 0.5, \"key\": \"P\"}\n\n"
                      "{\"t\": 1.5, \"pointer\": \"down\", \"x\": 270, \"y\": 300}\n"
                      "{\"t\": 1.5, \"key\": \"A\"}\n{\"t\": 2, \"text\": \"Ann\"}\n",
                      "in.jsonl", &error))
      << error;
  ASSERT_EQ(script.events().size(), 4u);
  EXPECT_EQ(script.events()[0].value, "P");
  EXPECT_EQ(script.events()[2].value, "A") << "events of one time keep the file's order";

  const std::string badLines[] = {
      "{\"t\": 1, \"pointer\": \"tap\", \"x\": 1, \"y\": 1}",
      "{\"pointer\": \"down\", \"x\": 1, \"y\": 1}",
      "{\"t\": -1, \"key\": \"P\"}",
      "{\"t\": 1, \"pointer\": \"down\", \"x\": \"a\", \"y\": 1}",
      "{\"t\": 1}",
      "not json",
      // A time before the line above: a script is written in the order it plays, so a line out
      // of place is a mistake, never silently moved.
      "{\"t\": 0.5, \"key\": \"P\"}",
      // One event a line: a second kind on the line would be dropped without a word.
      "{\"t\": 1, \"pointer\": \"down\", \"x\": 1, \"y\": 1, \"key\": \"P\"}",
      "{\"t\": 1, \"pointer\": \"down\", \"x\": 1, \"y\": 1, \"text\": \"Ann\"}",
      "{\"t\": 1, \"key\": \"P\", \"text\": \"Ann\"}",
  };
  for (const std::string& line : badLines) {
    // The good first line puts the line under test second, which is the number the message must
    // give. It also sets the time to 1, which makes the 0.5 line come too early.
    EXPECT_FALSE(script.LoadText("{\"t\": 1, \"key\": \"P\"}\n" + line + "\n", "in.jsonl", &error))
        << line;
    // A reverse search that starts at 0 can match nowhere else, so this checks that the message
    // begins with the file and line.
    EXPECT_EQ(error.rfind("in.jsonl:2:", 0), 0u) << error;
  }
}

class RunAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    folder = fs::temp_directory_path() / ("stackwood-app-" + std::to_string(::getpid()));
    // A process that was killed before TearDown may have left a folder under the same id.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // The pointers in argv point into the strings of args, so args must not change once the loop has
  // begun. It lives until RunApp has returned.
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

TEST_F(RunAppTest, HeadlessRunCountsFramesAndExitCodesTellWhatWentWrong) {
  int frames = 0;
  GameHooks hooks;
  hooks.afterFrame = [&](Scene&, const AppOptions&) { frames++; };
  const std::string data = (folder / "data").string();
  // The runs of this test share one data folder, so each run must have let go of it before the
  // next starts.
  EXPECT_EQ(Run({"--headless", "--frames", "600", "--data-dir", data}, hooks), 0);
  EXPECT_EQ(frames, 600);
  // A frame counts the frame time given: 30 frames of 1/15 s are two seconds of game time.
  double gameTime = 0.0;
  // The hook overwrites the value each frame, so the last frame's time is what remains: 30 / 15 =
  // 2 s. The tolerance is there because 1/15 has no exact binary form.
  hooks.afterFrame = [&](Scene&, const AppOptions&) { gameTime = Time::timeAsDouble(); };
  EXPECT_EQ(
      Run({"--headless", "--frame-time", "1/15", "--frames", "30", "--data-dir", data}, hooks), 0);
  EXPECT_NEAR(gameTime, 2.0, 1e-4);

  // Exit code 2 is for a bad command line; the bad script and the failed scene below exit with 1.
  EXPECT_EQ(Run({"--frames", "x"}), 2);
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the run reads it. Its second line has a time but no event.
  std::ofstream(folder / "bad.jsonl") << "{\"t\": 0, \"key\": \"P\"}\n{\"t\": 1}\n";
  EXPECT_EQ(Run({"--headless", "--frames", "1", "--data-dir", data, "--input",
                 (folder / "bad.jsonl").string()}),
            1);
  GameHooks badData;
  badData.buildScene = [](Scene&, const AppOptions&, std::string* error) {
    *error = "levels/level1.json: /objects/0: expected an object";
    return false;
  };
  EXPECT_EQ(Run({"--headless", "--frames", "1", "--data-dir", data}, badData), 1);
}

TEST_F(RunAppTest, ARunOwnsItsDataFolderAndLeavesWhatItStoredOnDisk) {
  const std::string data = (folder / "data").string();
  {
    // Another instance holds the folder: the run says so in one line and exits 1.
    PrefsStore other;
    // The store holds the folder until the end of this block, which must come before the next run,
    // as that one needs the folder. The lock therefore also has to work between two holders in one
    // process.
    ASSERT_TRUE(other.Open(data, nullptr));
    other.Set({{"coinNum", 485}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--headless", "--frames", "1", "--data-dir", data}), 1);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_THAT(error, testing::StartsWith("stackwood: the data folder '" + data +
                                           "' is in use by another Stackwood"));
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  }
  // Saves leave the frame, yet all that the frames stored is on disk when the run returns.
  int frames = 0;
  GameHooks hooks;
  // The counter goes up in the first call and the second uses the new value. Frame 30 thus stores
  // 485 + 30 = 515 and "Ann30", and a save lost at the end would leave an earlier pair in the
  // file.
  hooks.afterFrame = [&](Scene&, const AppOptions&) {
    Prefs::SetInt("coinNum", 485 + ++frames);
    Prefs::SetString("player", "Ann" + std::to_string(frames));
  };
  EXPECT_EQ(Run({"--headless", "--frames", "30", "--data-dir", data}, hooks), 0);
  std::ifstream file(folder / "data/settings.json");
  // With exceptions off, a missing or cut file parses to a discarded value, which fails the
  // comparison and does not throw.
  EXPECT_EQ(nlohmann::json::parse(file, nullptr, false),
            nlohmann::json::parse(R"({"coinNum": 515, "player": "Ann30"})"));
}

// The trace's first line gives the seed back to the last digit, the largest 64-bit one too.
TEST_F(RunAppTest, TheTracedSeedReadsBackExactly) {
  const std::string trace = (folder / "trace.jsonl").string();
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold: a seed that passed
  // through one would end in 2.
  for (const char* seed : {"0", "9007199254740993", "18446744073709551615"}) {
    ASSERT_EQ(Run({"--headless", "--frames", "1", "--seed", seed, "--trace", trace, "--data-dir",
                   (folder / "data").string()}),
              0);
    std::ifstream in(trace);
    std::string first;
    std::getline(in, first);
    // Compared as text, since a JSON reader that rounds could hide a lost digit. All rounds use
    // one trace file, so a run must also start it anew for its own seed to come first.
    EXPECT_EQ(first, std::string("{\"t\":0.0,\"event\":\"seed\",\"seed\":") + seed + "}");
  }
}

}  // namespace
}  // namespace sw
