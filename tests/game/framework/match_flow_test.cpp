/*
 * Plays the shipped main scene headless: pointer, key and text events go in through sw::Input, a
 * frame runs, and the labels, the match state, settings.json and trace.jsonl are read back. The
 * settings and the trace are read from disk at each call, so they show what was really written by
 * then. Two tests act through input alone; the last calls the panel's LoadGameData directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/trace.h"
#include "engine/data/scene_loader.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/mult_ctrl.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/game_panel.h"
#include "game/ui/pos_change.h"
#include "support/main_scene_fixture.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// The shipped main scene, driven headless through the pointer and keys as a player would.
class MatchFlowTest : public sw::test::MainSceneTest {
 protected:
  MatchFlowTest() : MainSceneTest("stackwood-flow") {}

  std::string TextOf(const char* path) {
    sw::GameObject* o = scene->Find(path);
    // A missing label gives a text with its path, so a failed comparison names the label and an
    // empty label is not mistaken for a missing one.
    return o != nullptr && o->GetComponent<sw::Text>() ? o->GetComponent<sw::Text>()->text
                                                       : "<missing " + std::string(path) + ">";
  }
  // A press and a release over the middle of a UI element, a few frames apart.
  void Tap(const char* path) {
    sw::GameObject* o = scene->Find(path);
    // A failed ASSERT leaves Tap only; the test that called it goes on.
    ASSERT_NE(o, nullptr) << path;
    const sw::Vec3 p = o->GetComponent<sw::RectTransform>()->position();
    // The order matters: begin the input frame, add the event, then run the scene, so that the
    // event belongs to the frame that handles it. Key and Type do the same.
    sw::Input::BeginFrame();
    sw::Input::PointerDown({p.x, p.y});
    scene->RunFrame(1.0f / 60.0f);
    RunFrames(2);
    sw::Input::BeginFrame();
    sw::Input::PointerUp({p.x, p.y});
    scene->RunFrame(1.0f / 60.0f);
  }
  void Key(const char* name) {
    sw::Input::BeginFrame();
    // No release is sent, and repeated calls still count as separate presses: six Backspace calls
    // delete six letters.
    sw::Input::KeyDown(name);
    scene->RunFrame(1.0f / 60.0f);
  }
  void Type(const char* text) {
    sw::Input::BeginFrame();
    sw::Input::Text(text);
    scene->RunFrame(1.0f / 60.0f);
  }
  std::string CurrentState() { return GameStateManager::gameState().CurrentState()->Name(); }
  std::vector<nlohmann::json> TraceLines() {
    std::vector<nlohmann::json> lines;
    std::ifstream in(folder / "trace.jsonl");
    for (std::string line; std::getline(in, line);) {
      // A line that is not valid JSON throws here and fails the test.
      lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
  }
  nlohmann::json SettingsFile() {
    std::ifstream in(folder / "settings.json");
    return nlohmann::json::parse(in);
  }
};

TEST_F(MatchFlowTest, NameEntryStartAndTheFirstTwoGates) {
  // First run: the start screen with the default name, level 1 and no coins.
  EXPECT_EQ(CurrentState(), "CreateLevelState");
  // Find doubles as the test for an open screen: it gives the panel now and nullptr once the panel
  // has closed itself.
  EXPECT_TRUE(scene->Find("UI/StartPanel") != nullptr);
  EXPECT_EQ(TextOf("UI/GamePanel/TopBar/LevelText"), "Level 1");
  EXPECT_EQ(TextOf("UI/GamePanel/TopBar/CoinBar/CoinText"), "0");
  EXPECT_EQ(TextOf("UI/GamePanel/Names/Name1"), "player");
  EXPECT_EQ(SettingsFile()["savedLevelNum"], 1);

  // Typing changes the player's label at every change; nothing is stored yet.
  Tap("UI/StartPanel/NameCard/NameField");
  // The default name "player" has six letters, so six presses leave the field empty.
  for (int i = 0; i < 6; ++i) {
    Key("Backspace");
  }
  EXPECT_EQ(TextOf("UI/GamePanel/Names/Name1"), "");
  Type("An");
  EXPECT_EQ(TextOf("UI/GamePanel/Names/Name1"), "An");
  Type("n");
  EXPECT_EQ(TextOf("UI/GamePanel/Names/Name1"), "Ann");
  // The label already reads "Ann", but the file gets the name when the start button is pressed.
  EXPECT_FALSE(SettingsFile().contains("player"));

  Tap("UI/StartPanel/StartButton");
  EXPECT_EQ(CurrentState(), "StartGameState");
  EXPECT_EQ(scene->Find("UI/StartPanel"), nullptr) << "the start screen closed itself";
  EXPECT_EQ(SettingsFile()["player"], "Ann");
  GameManager* manager = GameManager::instance();
  ASSERT_EQ(manager->showMultCtrls.size(), 1u);
  EXPECT_EQ(manager->showMultCtrls[0]->id, 0);
  // Read straight after the tap whose last frame started the match, so it can serve as the start
  // of the 10 s wait.
  const float startedAt = sw::Time::time();

  RunFor(10.05f);
  ASSERT_EQ(manager->showMultCtrls.size(), 2u);
  EXPECT_EQ(manager->showMultCtrls[1]->id, 1);

  // The trace tells the same story.
  std::vector<std::string> story;
  // Stays -1 if the trace has no gate of id 1, which then fails the time check at the end.
  double secondGateAt = -1;
  // Keeps state, setting and gate events in file order and passes over other kinds, so new kinds
  // of event do not break the comparison.
  for (const auto& line : TraceLines()) {
    const std::string event = line["event"];
    if (event == "state") {
      story.push_back("state " + line["state"].get<std::string>());
    } else if (event == "setting") {
      story.push_back("setting " + line["key"].get<std::string>());
    } else if (event == "gate") {
      story.push_back("gate " + line["action"].get<std::string>() + " " +
                      std::to_string(line["id"].get<int>()));
      if (line["id"] == 1) {
        secondGateAt = line["t"];
      }
      EXPECT_TRUE(line["multiple"] == 2 || line["multiple"] == 3);
    }
  }
  // The first hint of a fresh data folder ("drag to move") is stored as seen when it shows.
  EXPECT_EQ(story, (std::vector<std::string>{
                       "setting SoundOn", "setting VibratorEnable", "setting savedLevelNum",
                       "state CreateLevelState", "setting player", "state StartGameState",
                       "gate placed 0", "setting hintsSeen", "gate placed 1"}));
  // The tolerance of 0.05 s is three frames at 60 frames a second.
  EXPECT_NEAR(secondGateAt, startedAt + 10.0, 0.05);
}

TEST_F(MatchFlowTest, EnterPressesTheStartButtonWithTheStoredName) {
  // Nothing is typed first, so the default name is what gets stored.
  Key("Return");
  EXPECT_EQ(CurrentState(), "StartGameState");
  EXPECT_EQ(SettingsFile()["player"], "player");
}

TEST_F(MatchFlowTest, TheRivalsOfALevelGetThreeDifferentNames) {
  GamePanel* panel = UIManagerBase::GetPanel<GamePanel>();
  ASSERT_NE(panel, nullptr);
  // Twenty rounds of picking names, so a repeat that turns up only now and then has more chances
  // to show.
  for (int level = 0; level < 20; ++level) {
    panel->LoadGameData();
    // A set drops duplicates: a size of 3 means three different names. The check below also rules
    // out an empty one, which could otherwise count as one of the three.
    const std::set<std::string> names{panel->RivalName(0), panel->RivalName(1),
                                      panel->RivalName(2)};
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(names.count(""), 0u);
  }
}

}  // namespace
