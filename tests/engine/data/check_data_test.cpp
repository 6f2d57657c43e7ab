// --check-data over every kind of data file: each bad file is one line that names the file and
// the place, never an abort, a hang or a file read from outside the data folder.
#include "engine/data/data_check.h"
#include "engine/data/material_file.h"
#include "engine/data/scene_loader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/data_folder_fixture.h"

namespace sw::test {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(SW_TEST_DIR) + "/engine/data/fixtures";

class CheckDataTest : public DataFolderTest {
 protected:
  CheckDataTest() : DataFolderTest("stackwood-check-") {}
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((folder / path).parent_path());
    std::ofstream(folder / path) << text;
  }
  // Runs the check; the lines it printed on stderr and its summary on stdout.
  int Check(const std::string& dir, std::string& err, std::string& out) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int result = CheckDataFolder(dir);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return result;
  }
};

TEST_F(CheckDataTest, EveryKindOfFileIsReadThroughTheCheckedReader) {
  fs::copy_file(kFixtures + "/materials.json", folder / "materials.json");
  const std::string clip = R"({"length": 1, "tracks": {"A": {"rot": [[0, 0, 0, 0]]}}})";
  Write("anim/clips/good.clip.json", clip);
  Write("anim/good.controller.json",
        R"({"states": [{"name": "A", "clip": "clips/good.clip.json"}]})");
  ASSERT_EQ(::mkfifo((folder / "anim/clips/pipe.clip.json").c_str(), 0600), 0);
  struct Case {
    const char* file;
    const char* text;
    const char* place;  // what the one line must say after the file's name
  };
  const Case cases[] = {
      {"anim/states.controller.json", R"({"states": 7})", ": at /states: expected an array"},
      {"anim/speed.controller.json",
       R"({"states": [{"name": "A", "clip": "clips/good.clip.json", "speed": "fast"}]})",
       ": at /states/0/speed: expected a number"},
      {"anim/outside.controller.json", R"({"states": [{"name": "A", "clip": "/etc/passwd"}]})",
       ": at /states/0/clip: expected the path of a clip file beneath"},
      {"anim/up.controller.json", R"({"states": [{"name": "A", "clip": "../../../etc/passwd"}]})",
       ": at /states/0/clip: expected the path of a clip file beneath"},
      {"anim/fifo.controller.json",
       R"({"states": [{"name": "A", "clip": "clips/pipe.clip.json"}]})",
       ": at /states/0/clip: expected a usable clip file"},
      {"anim/syntax.controller.json", "{\"states\": [\n  {\"name\" \"A\"}]}",
       ": at line 2, column 13: "},
      {"anim/clips/loop.clip.json", R"({"length": 1, "loop": "yes", "tracks": {}})",
       ": at /loop: expected true or false"},
      {"fx/count.fx.json", R"({"emitters": [{"count": "many"}]})",
       ": at /emitters/0/count: expected a whole number"},
      {"fx/huge.fx.json", R"({"emitters": [{"count": 2000000000}]})",
       ": at /emitters/0/count: expected a whole number in [0, 10000]"},
  };
  for (const Case& c : cases) {
    Write(c.file, c.text);
  }
  std::string err;
  std::string out;
  EXPECT_EQ(Check(folder.string(), err, out), 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), static_cast<long>(std::size(cases))) << err;
  for (const Case& c : cases) {
    EXPECT_NE(err.find((folder / c.file).lexically_normal().string() + c.place), std::string::npos)
        << c.file << "\n"
        << err;
  }
  EXPECT_EQ(err.find("good."), std::string::npos) << err;
  EXPECT_NE(out.find(std::to_string(std::size(cases)) + " with problems"), std::string::npos)
      << out;
}

TEST_F(CheckDataTest, ALevelFolderIsCheckedAgainstTheGamesDataAndABrokenLevelCountsOnce) {
  std::string err;
  std::string out;
  // The game's own level folder: its levels use the game's templates and layers.
  EXPECT_EQ(Check(std::string(SW_DATA_DIR) + "/levels", err, out), 0) << err;
  EXPECT_NE(out.find("level files checked, 0 with problems"), std::string::npos) << out;

  fs::copy_file(std::string(SW_DATA_DIR) + "/levels/level1.json", folder / "level1.json");
  Write("level2.json", R"({"object": {"name": "Level2", "scale": 0}})");
  EXPECT_EQ(Check(folder.string(), err, out), 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("level2.json: at /object/scale"), std::string::npos) << err;
  EXPECT_NE(out.find("2 level files checked, 1 with problems"), std::string::npos) << out;

  // In a data folder, a scene that fails only because of a broken level is not a second problem.
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(kFixtures + "/materials.json", folder / "materials.json");
  Write("levels/broken.json", R"({"object": {"name": "Broken", "scale": 0}})");
  Write("scenes/main.json", R"({"objects": [{"template": "levels/broken.json"}]})");
  EXPECT_EQ(Check(folder.string(), err, out), 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("levels/broken.json: at /object/scale"), std::string::npos) << err;
  EXPECT_NE(out.find("3 data files checked, 1 with problems"), std::string::npos) << out;

  // A folder that is neither is told so in one line.
  fs::remove_all(folder);
  fs::create_directories(folder / "empty");
  EXPECT_EQ(Check((folder / "empty").string(), err, out), 1);
  EXPECT_NE(err.find("expected a data folder (one with materials.json) or a folder of level files"),
            std::string::npos)
      << err;
}

// A failure is left to a template's own line only when that template fails by itself: a cycle
// fails in each of its files, and a limit reached only in context (many instances of a good
// template) is the problem of the file that reaches it.
TEST_F(CheckDataTest, FailuresCausedByGoodOrCyclicTemplatesAreReported) {
  fs::copy_file(kFixtures + "/materials.json", folder / "materials.json");
  Write("templates/tree_1.json",
        R"({"object": {"name": "T1", "children": [{"template": "templates/tree_2.json"}]}})");
  Write("templates/tree_2.json",
        R"({"object": {"name": "T2", "children": [{"template": "templates/tree_1.json"}]}})");
  Write("templates/block.json", R"({"object": {"name": "Block", "children": [{}, {}, {}, {}]}})");
  std::string tower = R"({"object": {"name": "Tower", "children": [)";
  for (int i = 0; i < 50000; ++i) {
    tower += std::string(i == 0 ? "" : ",") + R"({"template": "templates/block.json"})";
  }
  Write("templates/tower.json", tower + "]}}");
  Write("scenes/main.json", R"({"objects": [{"template": "templates/tree_1.json"}]})");
  std::string err;
  std::string out;
  EXPECT_EQ(Check(folder.string(), err, out), 1);
  for (const char* file : {"templates/tree_1.json", "templates/tree_2.json", "templates/tower.json",
                           "scenes/main.json"}) {
    EXPECT_NE(err.find((folder / file).lexically_normal().string() + ": at /"), std::string::npos)
        << file << "\n"
        << err;
  }
  // The good block is named inside the tower's line, never on a line of its own.
  EXPECT_EQ(("\n" + err).find("\n" + (folder / "templates/block.json").string()), std::string::npos)
      << err;
  EXPECT_NE(out.find("6 data files checked, 4 with problems"), std::string::npos) << out;

  // A scene built on a template that is broken by itself is still told once, by the template.
  Write("templates/tree_2.json", R"({"object": {"name": "T2", "scale": 0}})");
  fs::remove(folder / "templates/tower.json");
  EXPECT_EQ(Check(folder.string(), err, out), 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("tree_2.json: at /object/scale"), std::string::npos) << err;
  EXPECT_NE(out.find("5 data files checked, 1 with problems"), std::string::npos) << out;
}

}  // namespace
}  // namespace sw::test
