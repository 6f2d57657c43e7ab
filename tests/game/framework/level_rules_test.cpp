// A level that can never end (no tower to fill, nobody to race, nothing to cut) is told apart by
// --check-data and refused by the game before a match on it starts, in one line and exit 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/application.h"
#include "engine/data/data_check.h"
#include "engine/data/scene_loader.h"
#include "game/framework/level_rules.h"
#include "game/game_app.h"
#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;

// Parsed afresh at each call, so damage done to one copy does not carry over to the next case.
json ShippedLevel() {
  std::ifstream in(std::string(SW_DATA_DIR) + "/levels/level1.json");
  return json::parse(in);
}

// The level's direct child of that name.
json& Child(json& level, const std::string& name) {
  for (json& child : level["object"]["children"]) {
    if (child.value("name", "") == name) {
      return child;
    }
  }
  // ADD_FAILURE records the failure but does not leave the function, and a reference must still be
  // returned; the static null value outlives the call.
  ADD_FAILURE() << "the level has no " << name;
  static json none;
  return none;
}

void RemoveChildren(json& parent, const std::function<bool(const json&)>& which) {
  json& children = parent["children"];
  // remove_if moves the kept children to the front in their old order and erase cuts off the rest,
  // so children after a removed one get a lower index.
  children.erase(std::remove_if(children.begin(), children.end(), which), children.end());
}

// The lines that tell a problem with a place in a file.
long ProblemLines(const std::string& err) {
  std::istringstream lines(err);
  long count = 0;
  for (std::string line; std::getline(lines, line);) {
    // A line counts once however often the mark occurs in it. The mark fits both "/object: " of a
    // level file and "/: " of the main scene; a log line without a place counts 0.
    count += line.find(": at /") != std::string::npos ? 1 : 0;
  }
  return count;
}

// One way to break a level. The tests expect a single problem line for each case, so `damage` has
// to break one rule and leave the others satisfied.
struct BrokenLevel {
  const char* file;
  std::function<void(json&)> damage;
  const char* says;  // what its one line says after "<file>: at /object: "
};

// A tower of a base, a ladder and no block, with its climb points.
const json kTowerWithoutBlocks = json::parse(R"({
  "name": "Bare", "components": [{"type": "TowerCtrl",
    "startPos": ["TowerManager/Bare/Base/Foot", "TowerManager/Bare/Base/Top",
                 "TowerManager/Bare/Base/Top"]}],
  "children": [{"name": "Base", "children": [{"name": "Foot"}, {"name": "Top"}]},
               {"name": "Ladder"}]})");

// Built once and shared by two tests. The order is fixed, which lets the first of them match the
// path at index i with the case at index i.
const std::vector<BrokenLevel>& BrokenLevels() {
  static const std::vector<BrokenLevel> cases = {
      {"no_towers.json", [](json& l) { Child(l, "TowerManager")["children"] = json::array(); },
       "expected 4 towers (objects with a TowerCtrl) under the TowerManager, found 0"},
      {"no_tower_manager.json",
       [](json& l) { Child(l, "TowerManager")["components"] = json::array(); },
       "expected a level with one TowerManager, found 0"},
      {"no_trees.json", [](json& l) { Child(l, "Trees")["children"] = json::array(); },
       "expected a tree of the character \"Player\""},
      {"tower_without_blocks.json",
       [](json& l) { Child(l, "TowerManager")["children"][2] = kTowerWithoutBlocks; },
       "expected the tower \"Bare\" to have at least one block"},
      {"tower_without_ctrl.json",
       [](json& l) {
         // The component is switched off, not removed: a disabled TowerCtrl does not count, so 4
         // towers become 3.
         Child(l, "TowerManager")["children"][1]["overrides"]["."]["components"] =
             json::parse(R"({"TowerCtrl": {"enabled": false}})");
       },
       "expected 4 towers (objects with a TowerCtrl) under the TowerManager, found 3"},
      {"empty_start_pos.json",
       [](json& l) {
         // Index 3 is the fourth tower, which the message calls "Tower4". The override replaces
         // its climb points with an empty list, so 0 of 3 are found.
         Child(l, "TowerManager")["children"][3]["overrides"]["."]["components"] =
             json::parse(R"({"TowerCtrl": {"startPos": []}})");
       },
       "expected the tower \"Tower4\" to have 3 climb points in startPos, found 0"},
      {"no_player.json",
       [](json& l) {
         RemoveChildren(l["object"], [](const json& c) { return c.value("name", "") == "Player"; });
       },
       "expected one player (PlayerMove), found 0"},
      {"two_rivals.json",
       [](json& l) {
         // One of three rivals goes. The trees made for it stay in the level, and the count of
         // rivals is still the one problem expected.
         RemoveChildren(l["object"], [](const json& c) { return c.value("name", "") == "Rival4"; });
       },
       "expected 3 rivals (EnemyMove), found 2"},
      {"shared_id.json",
       [](json& l) { Child(l, "Rival3")["overrides"]["."]["components"]["EnemyMove"]["id"] = 2; },
       "expected characters of different ids, found \"Rival3\" and \"Rival2\" both with id 2"},
      {"rival_without_trees.json",
       [](json& l) {
         // The trees are picked by their template path. With these gone Rival4 has nothing to cut,
         // while the trees of the other characters are untouched.
         RemoveChildren(Child(l, "Trees"), [](const json& c) {
           return c.value("template", "") == "templates/tree_4.json";
         });
       },
       "expected a tree of the character \"Rival4\" (a TreeCtrl of id 4 with at least one "
       "segment)"},
  };
  return cases;
}

// Gives each test a scratch folder with a `levels` folder in it, and two ways to judge what was
// written there: the data check alone, or a run of the game.
class LevelRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test programs that run at the same time out of each
    // other's folders.
    folder = fs::temp_directory_path() /
             ("stackwood-rules-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "levels");
  }
  void TearDown() override {
    // A refused run of the game leaves its ending behind: the next test in this program starts
    // without it.
    sw::Application::ResetQuit();
    fs::remove_all(folder);
  }

  std::string WriteLevel(const std::string& name, const json& level) {
    const fs::path path = folder / "levels" / name;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before anyone reads it. Opening a stream makes no folders: `levels` must exist already.
    std::ofstream(path) << level.dump();
    // Normalised because the tests compare this text with the path printed in the messages.
    return path.lexically_normal().string();
  }
  int Check(const std::string& dir, std::string& err, std::string& out) {
    // The test library allows one capture per stream at a time, so Check must not be called while
    // another capture is running. Both captures end before the return, and `err` and `out` are
    // overwritten, not appended to.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int result = sw::CheckDataFolder(dir, GameDataRules());
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return result;
  }
  // A headless run of the game itself, with the window's part left out.
  int Play(std::vector<std::string> args, std::string& err) {
    // The fixed arguments go in front of the test's own. The data folder lies in the scratch
    // folder, so a run keeps its stored progress away from a player's real data.
    args.insert(args.begin(), {"--headless", "--data-dir", (folder / "data").string()});
    return sw::RunGameInProcess(args, err);
  }

  fs::path folder;
};

TEST_F(LevelRulesTest, CheckDataTellsEachLevelThatCanNeverEnd) {
  std::vector<std::string> paths;
  for (const BrokenLevel& c : BrokenLevels()) {
    json level = ShippedLevel();
    c.damage(level);
    paths.push_back(WriteLevel(c.file, level));
  }
  WriteLevel("good.json", ShippedLevel());
  std::string err;
  std::string out;
  EXPECT_EQ(Check((folder / "levels").string(), err, out), 1);
  // Ten broken levels must give ten lines in total; with the text of each looked for below, no
  // case can hide behind two lines of another.
  EXPECT_EQ(ProblemLines(err), static_cast<long>(BrokenLevels().size())) << err;
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_THAT(err, HasSubstr(paths[i] + ": at /object: " + BrokenLevels()[i].says)) << paths[i];
  }
  EXPECT_THAT(err, testing::Not(HasSubstr("good.json"))) << err;
  // Ten broken levels and the good one: "11 level files checked, 10 with problems".
  EXPECT_THAT(out, HasSubstr(std::to_string(paths.size() + 1) + " level files checked, " +
                             std::to_string(paths.size()) + " with problems"));
}

// The game refuses the level it is about to build: one line, exit 1, and no frame played on it.
TEST_F(LevelRulesTest, TheGameRefusesALevelThatBreaksTheRulesBeforeItIsPlayed) {
  for (const BrokenLevel& c : BrokenLevels()) {
    // Emptied in each round so that the damaged level is the only one in the list and therefore
    // the one the game builds first.
    fs::remove_all(folder / "levels");
    fs::create_directories(folder / "levels");
    json level = ShippedLevel();
    c.damage(level);
    const std::string path = WriteLevel(c.file, level);
    std::string err;
    // A level that was accepted would run its frames and exit with 0, as the shipped one does
    // below, so an exit of 1 means it was refused.
    EXPECT_EQ(Play({"--frames", "3600", "--level-dir", (folder / "levels").string()}, err), 1)
        << c.file;
    // One line of refusal (the log may tell more on the way, such as the analytics starting).
    EXPECT_EQ(ProblemLines(err), 1) << err;
    EXPECT_THAT(err, HasSubstr(path + ": at /object: " + c.says)) << err;
  }
  // The shipped level plays.
  fs::remove_all(folder / "levels");
  fs::create_directories(folder / "levels");
  // Played in the same way as the refused levels, so their refusal comes from the damage and not
  // from the folder or the arguments.
  WriteLevel("good.json", ShippedLevel());
  std::string err;
  EXPECT_EQ(Play({"--frames", "2", "--level-dir", (folder / "levels").string()}, err), 0) << err;
}

// The main scene's part: the gates need their template and two lanes, every character a colour,
// and the level list a level.
TEST_F(LevelRulesTest, TheMainSceneNeedsItsGateDataColoursAndLevels) {
  std::ifstream in(std::string(SW_DATA_DIR) + "/scenes/main.json");
  const json shipped = json::parse(in);
  // Finds the first component of that type among the scene's top-level objects; children are not
  // searched. The written return type matters: without it the lambda would return a copy, and the
  // damage would be lost.
  const auto component = [](json& scene, const std::string& type) -> json& {
    for (json& object : scene["objects"]) {
      // Asking a json object for a missing key with [] would add that key, so objects without
      // components are skipped before they are indexed.
      if (!object.contains("components")) {
        continue;
      }
      for (json& c : object["components"]) {
        if (c["type"] == type) {
          return c;
        }
      }
    }
    ADD_FAILURE() << "no " << type;
    static json none;
    return none;
  };
  struct Case {
    std::function<void(json&)> damage;
    const char* says;
  };
  // Each case breaks one need of the main scene: one lane where two are needed, no gate template,
  // two colours for the five ids 0 to 4, and an empty level list.
  const Case cases[] = {
      {[&](json& s) { component(s, "GameManager")["multX"] = {0.0}; },
       "expected two gate lanes in the GameManager's multX, found 1"},
      {[&](json& s) { component(s, "GameManager").erase("multCtrl"); },
       "expected the GameManager's multCtrl to name the gate template, found none"},
      {[&](json& s) {
         component(s, "GameManager")["materials"] = {"FreeWood", "Blue"};
       },
       "expected a colour for each character id 0 to 4 in the GameManager's materials, found 2"},
      {[&](json& s) { component(s, "LevelManager")["levelList"] = json::array(); },
       "expected at least one level in the LevelManager's levelList, found none"},
  };
  const fs::path data = folder / "data";
  // The check runs over a whole data folder, so all of it is copied and only main.json is replaced
  // in each round.
  fs::copy(SW_DATA_DIR, data, fs::copy_options::recursive);
  for (const Case& c : cases) {
    // Starts from the shipped scene again, so the damage of earlier cases does not add up.
    json scene = shipped;
    c.damage(scene);
    std::ofstream(data / "scenes/main.json") << scene.dump();
    std::string err;
    std::string out;
    EXPECT_EQ(Check(data.string(), err, out), 1) << c.says;
    // One line in all, so the rest of the copied data, levels included, reports no problem.
    EXPECT_EQ(ProblemLines(err), 1) << err;
    EXPECT_THAT(err, HasSubstr((data / "scenes/main.json").string() + ": at /: " + c.says));
  }
}

}  // namespace
