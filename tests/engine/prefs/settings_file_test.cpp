// The settings file as an attacker or a second instance would leave it: odd kinds of files,
// links where temporary files go, values out of range, folders where nothing can be moved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "support/prefs_folder.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class SettingsFileTest : public PrefsFolderTest {
 protected:
  SettingsFileTest() : PrefsFolderTest("stackwood-settings-") {}
  void SetUp() override {
    PrefsFolderTest::SetUp();
    Prefs::ExpectInt("savedLevelNum", 1, INT_MAX);
    Prefs::ExpectInt("coinNum", 0, INT_MAX);
    Prefs::ExpectString("player");
  }
};

// A huge file, a link to an endless device and a FIFO are not read (nor waited on): each is kept
// aside and the game starts on defaults.
TEST_F(SettingsFileTest, OnlyARegularFileOfBoundedSizeIsRead) {
  const auto makeHuge = [&] {
    std::ofstream(settings()) << "{";
    fs::resize_file(settings(), 3ull << 30);  // sparse: no disk is used
  };
  const auto makeDeviceLink = [&] { fs::create_symlink("/dev/zero", settings()); };
  const auto makeFifo = [&] { ASSERT_EQ(::mkfifo(settings().c_str(), 0600), 0); };
  for (const auto& make : {std::function<void()>(makeHuge), std::function<void()>(makeDeviceLink),
                           std::function<void()>(makeFifo)}) {
    log.clear();
    make();
    ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
    EXPECT_EQ(Prefs::GetInt("coinNum", 0), 0);
    ASSERT_FALSE(Prefs::keptAsidePath().empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("it was kept as '" + Prefs::keptAsidePath() + "'"));
    Prefs::SetInt("coinNum", 3);
    EXPECT_EQ(nlohmann::json::parse(ReadAll(settings()))["coinNum"], 3);
    Prefs::Close();
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
}

TEST_F(SettingsFileTest, WritesUseTheirOwnTemporaryFileAndNeverFollowALink) {
  // A link where the old fixed temporary name was: the file it points to stays as it was.
  std::ofstream(folder / "victim") << "keep me";
  fs::create_symlink(folder / "victim", folder / "settings.json.tmp");
  // A temporary file of a run that was killed, and one of a run that is still writing (this
  // test's parent process stands for it).
  const std::string dead = "settings.json.tmp.999999999.4";
  const std::string live = "settings.json.tmp." + std::to_string(::getppid()) + ".1";
  std::ofstream(folder / dead) << "{";
  std::ofstream(folder / live) << "{";
  ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
  EXPECT_FALSE(fs::is_symlink(folder / "settings.json.tmp")) << "stale temporaries go at start";
  EXPECT_FALSE(fs::exists(folder / dead));
  EXPECT_TRUE(fs::exists(folder / live)) << "another instance's write is left alone";

  fs::create_symlink(folder / "victim", folder / "settings.json.tmp");
  for (int i = 0; i < 5; ++i) {
    Prefs::SetInt("coinNum", i);
  }
  EXPECT_EQ(ReadAll(folder / "victim"), "keep me");
  EXPECT_EQ(nlohmann::json::parse(ReadAll(settings()))["coinNum"], 4);
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "settings.json" || name == "victim" || name == "settings.json.tmp" ||
                name == live || name == Prefs::kLockFileName)
        << name << " was left behind";
  }
}

TEST_F(SettingsFileTest, DamagedValuesAreLoggedDroppedAndTheFileKeptAside) {
  struct Case {
    std::string text;
    std::string logged;  // the damaged value's line
  };
  const Case cases[] = {
      {R"({"savedLevelNum": 18446744073709551615, "player": "Ann"})",
       "under \"savedLevelNum\": expected a whole number from 1 to 2147483647, found "
       "18446744073709551615"},
      {R"({"savedLevelNum": -5, "player": "Ann"})",
       "under \"savedLevelNum\": expected a whole number from 1 to 2147483647, found -5"},
      {R"({"savedLevelNum": "5", "player": "Ann"})",
       "under \"savedLevelNum\": expected a whole number, found \"5\""},
      {R"({"coinNum": 18446744073709551615, "player": "Ann"})",
       "under \"coinNum\": expected a whole number from 0 to 2147483647"},
      {R"({"player": 12})", "under \"player\": expected a text, found 12"},
  };
  for (const Case& c : cases) {
    log.clear();
    std::ofstream(settings()) << c.text;
    ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
    EXPECT_EQ(Prefs::GetInt("savedLevelNum", 1), 1) << c.text;
    EXPECT_EQ(Prefs::GetInt("coinNum", 0), 0) << c.text;
    ASSERT_EQ(log.size(), 2u) << c.text;
    EXPECT_THAT(log[0], HasSubstr(c.logged));
    ASSERT_FALSE(Prefs::keptAsidePath().empty());
    EXPECT_EQ(ReadAll(Prefs::keptAsidePath()), c.text) << "the original is kept as it was";
    EXPECT_THAT(log[1], HasSubstr("it was kept as '" + Prefs::keptAsidePath() + "'"));
    // The usable values stay, in the file too.
    if (c.text.find("Ann") != std::string::npos) {
      EXPECT_EQ(Prefs::GetString("player"), "Ann");
      EXPECT_EQ(nlohmann::json::parse(ReadAll(settings()))["player"], "Ann");
    }
    Prefs::Close();
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
}

TEST_F(SettingsFileTest, AParseErrorNamesItsLineAndColumn) {
  std::ofstream(settings()) << "{\n  \"coinNum\": 12,\n  \"player\" \"Ann\"\n}\n";
  ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("cannot be read: at line 3, column "));
}

// When the damaged file cannot be moved aside, the warning says so and the file is not written
// over. A path too long for the aside name stands for a folder nothing can be renamed in (tests
// run as root on CI, where a read-only folder would not stop the move).
TEST_F(SettingsFileTest, AMoveAsideThatFailsIsToldAndTheFileIsNotWrittenOver) {
  fs::path deep = folder;
  while (deep.string().size() + 1 + 200 < 4070) {
    deep /= std::string(200, 'd');
  }
  deep /= std::string(4070 - deep.string().size() - 1, 'e');
  ASSERT_EQ(deep.string().size(), 4070u);
  fs::create_directories(deep);
  std::ofstream(deep / "settings.json") << "{broken";
  ASSERT_TRUE(Prefs::Open(deep.string(), nullptr));
  EXPECT_TRUE(Prefs::keptAsidePath().empty());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("it could not be kept aside"));
  EXPECT_THAT(log[0], testing::Not(HasSubstr("was kept as")));
  Prefs::SetInt("coinNum", 3);
  EXPECT_EQ(Prefs::GetInt("coinNum"), 3) << "play goes on in memory";
  EXPECT_EQ(ReadAll(deep / "settings.json"), "{broken");
}

}  // namespace
}  // namespace sw
