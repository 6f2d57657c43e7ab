/*
 * Runs the Prefs calls against a real folder on disk: values across a reopen, files that cannot be
 * used, a writer killed in a burst, and the choice of the default folder. Prefs is reached through
 * static calls and its state outlives a single call, so the tests check what reached the disk by
 * closing and opening again or by parsing settings.json themselves. The fixture names one folder
 * per test and closes Prefs before deleting it.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "support/prefs_folder.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
 protected:
  // The folder is cleared but not made, so Open must cope with a path that does not exist yet. A
  // test that plants a file first has to create the folder itself.
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("stackwood-prefs-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override {
    Prefs::Close();
    fs::remove_all(folder);
  }
  std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path folder;
};

TEST_F(PrefsTest, ValuesSurviveAReopenAndDefaultsFillTheGaps) {
  ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
  EXPECT_EQ(Prefs::GetInt("coinNum", 0), 0);
  EXPECT_EQ(Prefs::GetString("player", "player"), "player");
  Prefs::SetInt("coinNum", 120);
  Prefs::SetString("player", "Ann");
  Prefs::Close();

  ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
  EXPECT_EQ(Prefs::GetInt("coinNum", 0), 120);
  EXPECT_EQ(Prefs::GetString("player", "player"), "Ann");
  // A key of the other kind reads as its default.
  EXPECT_EQ(Prefs::GetInt("player", 5), 5);
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp"));
}

TEST_F(PrefsTest, AnUnreadableFileIsKeptAsideAndPlayGoesOnWithDefaults) {
  // Not all of these are syntax errors: the second is valid JSON but no object, the third holds a
  // list as a value, and in the fourth 99999999999 is above 2147483647, the largest int.
  const std::string broken[] = {"{\"coinNum\": 12", "[1, 2]", "{\"coinNum\": [1]}",
                                "{\"coinNum\": 99999999999}", "\x01\x02 not json"};
  for (const std::string& text : broken) {
    fs::create_directories(folder);
    std::ofstream(folder / "settings.json") << text;
    std::string logged;
    // Each line overwrites the one before, so the check below sees the last line logged during
    // Open.
    auto previous = Log::SetSink([&](Log::Level, std::string_view line) { logged = line; });
    ASSERT_TRUE(Prefs::Open(folder.string(), nullptr)) << text;
    Log::SetSink(previous);

    EXPECT_EQ(Prefs::GetInt("coinNum", 0), 0) << text;
    ASSERT_FALSE(Prefs::keptAsidePath().empty()) << text;
    EXPECT_EQ(ReadAll(Prefs::keptAsidePath()), text) << "the damaged file is kept as it was";
    EXPECT_NE(logged.find(Prefs::keptAsidePath()), std::string::npos) << logged;
    Prefs::SetInt("coinNum", 3);
    EXPECT_EQ(nlohmann::json::parse(ReadAll(folder / "settings.json"))["coinNum"], 3);
    Prefs::Close();
    fs::remove_all(folder);
  }
}

TEST_F(PrefsTest, AKillInTheMiddleOfABurstOfWritesLosesNoCompletedWrite) {
  for (int round = 0; round < 3; ++round) {
    fs::remove_all(folder);
    // Let the burst run for a while, then kill it mid-write.
    const KilledWriter writer = KillWhileWriting(
        [this](const std::function<void(int)>& report) {
          if (!Prefs::Open(folder.string(), nullptr)) {
            return;
          }
          // The loop has no end of its own; only the kill stops it. The text grows from 0 to 299
          // characters and starts again, so the file's size keeps changing between writes.
          for (int i = 1;; ++i) {
            Prefs::SetString("player", std::string(static_cast<size_t>(i % 300), 'x'));
            Prefs::SetInt("counter", i);
            // Reported only once the write has returned.
            report(i);
          }
        },
        20 + round * 15);
    ASSERT_TRUE(writer.killed);
    const int last = writer.lastReported;

    const nlohmann::json j =
        nlohmann::json::parse(ReadAll(folder / "settings.json"), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "torn settings file";
    ASSERT_TRUE(j.contains("counter"));
    EXPECT_GE(j["counter"].get<int>(), last);
    // The kill can fall after a write finished but before its report. With 41 as the last report,
    // the file may hold 41 or 42, but not 43, since 42 would have been reported first.
    EXPECT_LE(j["counter"].get<int>(), last + 1);
  }
}

TEST_F(PrefsTest, TheDefaultFolderFollowsXdgThenHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer from getenv. Later oldXdg is only compared
  // with null, which tells an unset variable from an empty one.
  const std::string saved = oldXdg != nullptr ? oldXdg : "";
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(Prefs::DefaultFolder(), "/data/home/stackwood");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Prefs::DefaultFolder(), std::string(std::getenv("HOME")) + "/.local/share/stackwood");
  // A relative XDG_DATA_HOME is invalid and ignored.
  ::setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(Prefs::DefaultFolder(), std::string(std::getenv("HOME")) + "/.local/share/stackwood");
  if (oldXdg != nullptr) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace sw
