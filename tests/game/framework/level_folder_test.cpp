// --level-dir: the level list is the folder's level files in the order their names read, each read
// when it is built; a folder or an entry that cannot be read is a message, never a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/prefs/prefs.h"
#include "game/framework/tag_ids.h"
#include "game/game_app.h"
#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

class LevelFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("stackwood-levelfolder-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "levels");
  }
  void TearDown() override { fs::remove_all(folder); }

  void AddShippedLevel(const std::string& name) {
    fs::copy_file(std::string(SW_DATA_DIR) + "/levels/level1.json", folder / "levels" / name);
  }
  // A headless run of the game over the level folder `levels`; its stderr in `err`.
  int Play(const fs::path& levels, std::vector<std::string> more, std::string& err) {
    std::vector<std::string> args = {"--headless", "--data-dir", (folder / "data").string(),
                                     "--level-dir", levels.string()};
    args.insert(args.end(), more.begin(), more.end());
    return sw::RunGameInProcess(args, err);
  }

  fs::path folder;
};

TEST_F(LevelFolderTest, ALinkLoopIsAMessageNeverACrash) {
  // The folder itself is a link to itself: the run ends with one clear line and exit 1.
  fs::create_symlink(folder / "loop", folder / "loop");
  std::string err;
  EXPECT_EQ(Play(folder / "loop", {"--frames", "2"}, err), 1);
  EXPECT_THAT(err, HasSubstr("the level folder '" + (folder / "loop").string() +
                             "' cannot be read (Too many levels of symbolic links)"));

  // An entry of the folder loops: it is left out with a warning, and the other levels play.
  AddShippedLevel("b.json");
  fs::create_symlink(folder / "levels/a.json", folder / "levels/a.json");
  EXPECT_EQ(Play(folder / "levels", {"--frames", "2"}, err), 0) << err;
  EXPECT_THAT(err, HasSubstr((folder / "levels/a.json").string() +
                             ": cannot be read (Too many levels of symbolic links); it is left "
                             "out of the level list"));
}

// Only the level being built is read: a damaged level later in the list costs nothing until the
// stored progress reaches it, and then it is refused with its own message and exit 1.
TEST_F(LevelFolderTest, ALevelIsReadWhenItIsBuilt) {
  AddShippedLevel("a.json");
  const fs::path damaged = folder / "levels/b.json";
  std::ofstream(damaged) << "{\"object\": ";
  std::string err;
  EXPECT_EQ(Play(folder / "levels", {"--frames", "2"}, err), 0) << err;
  EXPECT_THAT(err, Not(HasSubstr("b.json"))) << err;

  std::string why;
  ASSERT_TRUE(sw::Prefs::Open((folder / "data").string(), &why)) << why;
  sw::Prefs::SetInt(TagIDs::curLevelNum, 1);
  sw::Prefs::Close();
  EXPECT_EQ(Play(folder / "levels", {"--frames", "2"}, err), 1);
  EXPECT_THAT(err, HasSubstr(damaged.string() + ": at line 1, column"));
}

// The list goes by the numbers in the names as a person reads them: level10 comes after level9,
// not after level1. The last level is damaged, so a run refuses exactly when it reaches it.
TEST_F(LevelFolderTest, LevelsComeInTheOrderOfTheirNumbers) {
  for (const char* name : {"level1.json", "level2.json", "level9.json"}) {
    AddShippedLevel(name);
  }
  const fs::path last = folder / "levels/level10.json";
  std::ofstream(last) << "{\"object\": ";
  for (const int progress : {1, 2, 3}) {
    std::string why;
    ASSERT_TRUE(sw::Prefs::Open((folder / "data").string(), &why)) << why;
    sw::Prefs::SetInt(TagIDs::curLevelNum, progress);
    sw::Prefs::Close();
    std::string err;
    const bool reachesTheLast = progress == 3;
    EXPECT_EQ(Play(folder / "levels", {"--frames", "2"}, err), reachesTheLast ? 1 : 0)
        << "progress " << progress << ": " << err;
    EXPECT_EQ(err.find(last.string()) != std::string::npos, reachesTheLast)
        << "progress " << progress << ": " << err;
  }
}

}  // namespace
