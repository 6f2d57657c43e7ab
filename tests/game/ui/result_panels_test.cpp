/*
 * Plays a level to its end, won or lost, and checks what the result screens do to the stored
 * coins, the level numbers and the game state. SetUp builds the screens, the coin flight and two
 * levels by hand; PlayTo brings up a result screen, PressEnter leaves it, and Shown, State and
 * TraceLines read the outcome. The reward is stored when the success screen opens, and the flight
 * afterwards moves only the number on show, so the tests check the two separately. Settings and
 * trace go to one temporary folder per process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/tag_ids.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/coin_tween.h"
#include "game/ui/coin_tween_panel.h"
#include "game/ui/fail_panel.h"
#include "game/ui/start_panel.h"
#include "game/ui/success_panel.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// The level flow with the two result screens, the coin flight and two levels.
class ResultPanelsTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    folder = fs::temp_directory_path() / ("stackwood-results-" + std::to_string(::getpid()));
    // A run that was cut short may have left a folder of this name, whose saved coins and levels
    // would leak into the test.
    fs::remove_all(folder);
    ASSERT_TRUE(sw::Prefs::Open(folder.string(), nullptr));
    ASSERT_TRUE(sw::Trace::Open((folder / "trace.jsonl").string(), nullptr));

    scene->CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
    sw::GameObject* ui = scene->CreateGameObject("UI");
    // The UI stays inactive while it is put together, so that its components start with
    // SetActive(true) below, once the panels, their references and the UIManager are in place.
    ui->SetActive(false);
    ui->AddComponent<sw::Canvas>();
    Hidden("StartPanel", ui)->AddComponent<StartPanel>();

    sw::GameObject* success = Hidden("SuccessPanel", ui);
    sw::GameObject* fail = Hidden("FailPanel", ui);
    fail->AddComponent<FailPanel>();
    Button("RetryButton", fail);

    sw::GameObject* fly = Element("CoinTweenPanel", ui);
    // Nothing below assigns these children to the panel, so keep their names as they are.
    for (const char* name : {"Coins", "BezierControlPoint", "TempRect"}) {
      Element(name, fly);
    }
    sw::GameObject* coin = scene->CreateTemplate("Coin");
    coin->SetActive(false);
    coin->AddComponent<sw::RectTransform>();
    coin->AddComponent<sw::Image>();
    coin->AddComponent<CoinTween>();
    flight = fly->AddComponent<CoinTweenPanel>();
    flight->coinTweenTemplate = sw::TemplateRef{"templates/coin.json", coin};

    SuccessPanel* panel = success->AddComponent<SuccessPanel>();
    panel->coinBeginTransform = Element("RewardCoin", success);
    panel->addCoinText = Element("AddCoinText", success)->AddComponent<sw::Text>();
    panel->coinEndTransform = Element("CoinIcon", success);
    panel->coinText = Element("CoinText", success)->AddComponent<sw::Text>();
    panel->coinTweenPanel = flight;
    // Not assigned to a field here: the panel fills in nextBtn itself, and the tests press the
    // button through it.
    Button("NextButton", success);
    ui->AddComponent<UIManager>();
    ui->SetActive(true);

    sw::GameObject* holder = scene->CreateGameObject("LevelManager");
    // Inactive until PlayTo, so that the level list is filled and a test has stored its starting
    // values before the first level is built.
    holder->SetActive(false);
    manager = holder->AddComponent<LevelManager>();
    manager->levelParent = scene->CreateGameObject("Levels");
    for (int i = 0; i < 2; ++i) {
      sw::GameObject* level = scene->CreateTemplate("Level" + std::to_string(i));
      level->SetActive(false);
      // Both references carry the same path; the tests tell the levels apart by object name,
      // Level0 and Level1.
      manager->levelList.push_back(sw::TemplateRef{"levels/level.json", level});
    }
  }
  void TearDown() override {
    // The scene goes first, while the settings and the trace its objects use are still open; the
    // folder goes last, once both files are closed.
    SceneTest::TearDown();
    sw::Trace::Close();
    sw::Prefs::Close();
    fs::remove_all(folder);
  }

  sw::GameObject* Element(const char* name, sw::GameObject* parent) {
    sw::GameObject* object = scene->CreateGameObject(name, parent);
    object->AddComponent<sw::RectTransform>();
    return object;
  }
  sw::GameObject* Hidden(const char* name, sw::GameObject* parent) {
    sw::GameObject* object = Element(name, parent);
    object->SetActive(false);
    return object;
  }
  void Button(const char* name, sw::GameObject* parent) {
    sw::GameObject* object = Element(name, parent);
    object->AddComponent<sw::Image>();
    object->AddComponent<sw::Button>();
  }
  // Runs the level manager's first build and plays to the result screen.
  void PlayTo(bool won) {
    manager->gameObject().SetActive(true);
    GameStateManager::GotoState<StartGameState>();
    GameStateManager::GotoState<EndGameState>();
    if (won) {
      manager->LevelCompleted();
    } else {
      manager->LevelFailed();
    }
    // Slightly more than the delay, so that the screen has opened by the time this returns.
    RunFor(LevelManager::kResultScreenDelay + 0.05f);
  }
  // Starts a new input frame, puts the key down and runs the scene for that one frame, so that the
  // press is seen as new. No release is sent.
  void PressEnter() {
    sw::Input::BeginFrame();
    sw::Input::KeyDown("Return");
    scene->RunFrame(1.0f / 60.0f);
  }
  SuccessPanel* Success() { return UIManagerBase::GetPanel<SuccessPanel>(); }
  bool Shown(const char* name) {
    return UIManagerBase::panelMap().at(name)->gameObject().activeSelf();
  }
  std::string State() { return GameStateManager::gameState().CurrentState()->Name(); }
  // Closing the trace first makes sure its lines are in the file, but also ends the recording, so
  // call this after the last step a test wants traced. Each line is returned from its "event" key
  // on, without whatever stands before it.
  std::vector<std::string> TraceLines(const std::string& event) {
    sw::Trace::Close();
    std::ifstream in(folder / "trace.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.find("\"event\":\"" + event + "\"") != std::string::npos) {
        lines.push_back(line.substr(line.find("\"event\"")));
      }
    }
    return lines;
  }

  fs::path folder;
  LevelManager* manager = nullptr;
  CoinTweenPanel* flight = nullptr;
};

TEST_F(ResultPanelsTest, TheRewardIsStoredWhenShownAndNextFliesItOnceAndBuildsTheNextLevel) {
  sw::Prefs::SetInt(TagIDs::coinNum, 400);
  PlayTo(true);
  ASSERT_TRUE(Shown("SuccessPanel"));
  SuccessPanel* panel = Success();
  // The reward is drawn at random, so the expected values below are built from the one on the
  // panel.
  const int reward = panel->addCoin;
  EXPECT_GE(reward, 50);
  EXPECT_LT(reward, 150);
  EXPECT_EQ(panel->addCoinText->text, "+" + std::to_string(reward));
  EXPECT_EQ(panel->coinText->text, "400") << "the counter starts from the old total";
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::coinNum, 0), 400 + reward) << "stored the moment it is shown";
  // On disk too: quitting or being killed on this screen keeps it.
  std::ifstream file(folder / "settings.json");
  EXPECT_EQ(nlohmann::json::parse(file, nullptr, false)["coinNum"], 400 + reward);

  PressEnter();  // Enter presses next
  EXPECT_FALSE(panel->nextBtn->interactable);
  EXPECT_EQ(flight->coinTweens.size(), 20u);
  RunFor(0.5f);
  panel->nextBtn->Press();  // pressing again during the flight does nothing
  PressEnter();
  EXPECT_EQ(flight->coinTweens.size(), 20u) << "one flight";
  // Half a second in, some coins have landed and others have not, so the number lies strictly
  // between the old total and the new one.
  const int shown = std::stoi(panel->coinText->text);
  EXPECT_GT(shown, 400) << "the counter counts up as coins land";
  EXPECT_LT(shown, 400 + reward);
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::coinNum, 0), 400 + reward) << "the flight stores nothing";

  // About 1.1 s after the press the flight is over: the counter shows the full total and the next
  // level stands built.
  RunFor(0.6f);
  EXPECT_EQ(panel->coinText->text, std::to_string(400 + reward));
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::coinNum, 0), 400 + reward);
  EXPECT_FALSE(Shown("SuccessPanel"));
  EXPECT_TRUE(Shown("StartPanel"));
  EXPECT_EQ(State(), "CreateLevelState");
  EXPECT_EQ(manager->currentLevel()->name, "Level1");
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::savedLevelNum, 0), 2) << "next shows the number one higher";

  // Comparing the whole list also proves that the event came only once, despite the repeated
  // presses. A reward of 60 gives "event":"reward","amount":60 and the closing brace.
  EXPECT_EQ(
      TraceLines("reward"),
      std::vector<std::string>{"\"event\":\"reward\",\"amount\":" + std::to_string(reward) + "}"});
  EXPECT_EQ(TraceLines("coins"), std::vector<std::string>{"\"event\":\"coins\",\"total\":" +
                                                          std::to_string(400 + reward) + "}"});
}

TEST_F(ResultPanelsTest, ATotalNearTheLargestStopsThereAndTheCounterNeverWraps) {
  // The smallest reward is 50, so any draw would pass INT_MAX by at least 30; the stored total has
  // to stop at INT_MAX instead.
  sw::Prefs::SetInt(TagIDs::coinNum, INT_MAX - 20);
  PlayTo(true);
  SuccessPanel* panel = Success();
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::coinNum, 0), INT_MAX);
  PressEnter();
  for (int frame = 0; frame < 90; ++frame) {
    RunFrames(1);
    // Checked after every frame, since a wrap could show for a moment in the middle of the count.
    // A long long also holds numbers beyond int, so a wrong text fails the comparison rather than
    // the parsing.
    EXPECT_GE(std::stoll(panel->coinText->text), INT_MAX - 20);
    EXPECT_LE(std::stoll(panel->coinText->text), INT_MAX);
  }
  EXPECT_EQ(
      TraceLines("coins"),
      std::vector<std::string>{"\"event\":\"coins\",\"total\":" + std::to_string(INT_MAX) + "}"});
}

TEST_F(ResultPanelsTest, EveryOpeningDrawsARewardFromFiftyTo149AndUnlocksNext) {
  PlayTo(true);
  SuccessPanel* panel = Success();
  // Locked by hand, so that the check at the end proves that opening the panel unlocks it.
  panel->nextBtn->interactable = false;
  // Both start outside the range of rewards, so the first draw replaces them.
  int lowest = 1000;
  int highest = 0;
  for (int i = 0; i < 300; ++i) {
    panel->Open();
    lowest = std::min(lowest, panel->addCoin);
    highest = std::max(highest, panel->addCoin);
  }
  EXPECT_GE(lowest, 50);
  EXPECT_LE(highest, 149);
  // With 300 draws from 100 values, a spread of 80 or less is practically impossible unless the
  // draws repeat.
  EXPECT_GT(highest - lowest, 80) << "drawn anew at each opening";
  EXPECT_TRUE(panel->nextBtn->interactable);
}

TEST_F(ResultPanelsTest, RetryRebuildsTheSameLevelAndEnterDoesNotAlsoStartIt) {
  PlayTo(false);
  EXPECT_FALSE(Shown("SuccessPanel"));
  ASSERT_TRUE(Shown("FailPanel"));
  PressEnter();
  EXPECT_FALSE(Shown("FailPanel"));
  EXPECT_TRUE(Shown("StartPanel"));
  // Extra frames give a press that lingered the chance to start the match, which would change the
  // state checked next.
  RunFrames(3);
  EXPECT_EQ(State(), "CreateLevelState") << "the start screen waits for its own press";
  EXPECT_EQ(manager->currentLevel()->name, "Level0");
  // The saved number stays at 1, where a win moves it on to 2, and the current level's index stays
  // at 0.
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::savedLevelNum, 0), 1);
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::curLevelNum, 0), 0);
  EXPECT_TRUE(TraceLines("reward").empty());
}

}  // namespace
