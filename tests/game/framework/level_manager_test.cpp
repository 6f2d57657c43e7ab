/*
 * Drives LevelManager over a small hand-built scene and checks which level is built, which panel
 * opens and what the preferences hold after wins, losses and a restart. SetUp opens a store in a
 * temporary folder and builds the state manager and the panels; MakeManager then switches a
 * manager on, which builds its first level at once. Values that this first build should see must
 * therefore be stored before MakeManager is called. Progress is kept under two keys: savedLevelNum
 * is the number shown and starts at 1, curLevelNum is the index into the level list and starts at
 * 0.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "engine/prefs/prefs.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/tag_ids.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/fail_panel.h"
#include "game/ui/start_panel.h"
#include "game/ui/success_panel.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

class LevelManagerTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    folder = fs::temp_directory_path() / ("stackwood-levels-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    ASSERT_TRUE(sw::Prefs::Open(folder.string(), nullptr));
    BuildScene();
  }
  // The parts of the main scene that the level flow talks to.
  void BuildScene() {
    scene->CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
    sw::GameObject* ui = scene->CreateGameObject("UI");
    // The root stays off while the panels are added, so the UI starts up with the whole tree in
    // place when it is switched on below.
    ui->SetActive(false);
    for (const char* name : {"StartPanel", "SuccessPanel", "FailPanel"}) {
      sw::GameObject* panel = scene->CreateGameObject(name, ui);
      if (std::string(name) == "StartPanel") {
        panel->AddComponent<StartPanel>();
      } else if (std::string(name) == "SuccessPanel") {
        panel->AddComponent<SuccessPanel>();
      } else {
        panel->AddComponent<FailPanel>();
      }
      // The panels start closed, so a panel found open later was opened by the level flow.
      panel->SetActive(false);
    }
    ui->AddComponent<UIManager>();
    ui->SetActive(true);
    parent = scene->CreateGameObject("LevelParent");
  }
  void TearDown() override {
    // The scene goes before the store is closed, so whatever its components do on the way out
    // still finds the store open. The folder is removed last, when nothing writes to it.
    SceneTest::TearDown();
    sw::Prefs::Close();
    fs::remove_all(folder);
  }

  // A level manager over `count` level templates named "Level0", "Level1", ...
  LevelManager* MakeManager(int count) {
    sw::GameObject* holder = scene->CreateGameObject("LevelManager");
    // The manager builds a level as soon as it is enabled, so its parent and list have to be
    // filled while the holder is off.
    holder->SetActive(false);
    LevelManager* manager = holder->AddComponent<LevelManager>();
    manager->levelParent = parent;
    for (int i = 0; i < count; ++i) {
      sw::GameObject* level = scene->CreateTemplate("Level" + std::to_string(i));
      level->SetActive(false);
      // The entries share one path; the tests tell the levels apart by the template's name alone.
      manager->levelList.push_back(sw::TemplateRef{"levels/level.json", level});
    }
    holder->SetActive(true);  // first enabled: builds the first level
    return manager;
  }
  std::string CurrentLevelName(LevelManager* manager) {
    return manager->currentLevel() != nullptr ? manager->currentLevel()->name : "";
  }
  bool PanelOpen(const char* name) {
    // at() throws for a panel that was not registered, so a missing panel fails the test instead
    // of passing for a closed one.
    return UIManagerBase::panelMap().at(name)->gameObject().activeSelf();
  }

  fs::path folder;
  sw::GameObject* parent = nullptr;
};

TEST_F(LevelManagerTest, FirstRunBuildsTheFirstLevelAndShowsLevelOne) {
  LevelManager* manager = MakeManager(3);
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::savedLevelNum, 0), 1);
  EXPECT_EQ(manager->CurLevelNum(), 0);
  EXPECT_EQ(CurrentLevelName(manager), "Level0");
  EXPECT_EQ(manager->currentLevel()->parent(), parent);
  EXPECT_TRUE(manager->currentLevel()->activeInHierarchy());
  EXPECT_TRUE(PanelOpen("StartPanel"));
  EXPECT_EQ(GameStateManager::gameState().CurrentState()->Name(), "CreateLevelState");
}

TEST_F(LevelManagerTest, WinsWalkTheListAndWrapWhileTheNumberKeepsCounting) {
  LevelManager* manager = MakeManager(2);
  // With two levels the index goes 0, 1, 0, 1 over three wins, while the number goes 1, 2, 3, 4.
  const std::pair<int, const char*> expected[] = {{2, "Level1"}, {3, "Level0"}, {4, "Level1"}};
  for (const auto& [number, levelName] : expected) {
    GameStateManager::GotoState<EndGameState>();
    manager->LevelCompleted();
    EXPECT_EQ(GameStateManager::gameState().CurrentState()->Name(), "SuccessState");
    EXPECT_EQ(sw::Prefs::GetInt(TagIDs::savedLevelNum, 0), number);
    // The success screen opens 3 s of game time later, not before.
    RunFor(2.9f);
    EXPECT_FALSE(PanelOpen("SuccessPanel"));
    // 2.9 s and 0.15 s make 3.05 s, just past the 3 s delay.
    RunFor(0.15f);
    EXPECT_TRUE(PanelOpen("SuccessPanel"));
    // Closed by hand, or the next round would find the panel already open at 2.9 s.
    UIManagerBase::panelMap().at("SuccessPanel")->Close();
    manager->InstantiateNewLevel();
    // The frame lets the removal of the old level take effect before the children are counted.
    RunFrames(1);
    EXPECT_EQ(CurrentLevelName(manager), levelName);
    EXPECT_EQ(parent->childCount(), 1) << "the old level copy is gone";
  }
}

TEST_F(LevelManagerTest, ALossRetriesTheSameLevelWithTheSameNumber) {
  LevelManager* manager = MakeManager(3);
  manager->LevelFailed();
  EXPECT_EQ(GameStateManager::gameState().CurrentState()->Name(), "FailState");
  RunFor(3.05f);
  EXPECT_TRUE(PanelOpen("FailPanel"));
  manager->InstantiateNewLevel();
  EXPECT_EQ(CurrentLevelName(manager), "Level0");
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::savedLevelNum, 0), 1);
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::curLevelNum, 0), 0);
}

TEST_F(LevelManagerTest, AStoredIndexPastTheListBuildsTheFirstLevelAndIsCorrected) {
  // A list of three has the indices 0 to 2, so 7 is out of range. Both values are stored before
  // the manager exists, because it reads them when it is enabled.
  sw::Prefs::SetInt(TagIDs::curLevelNum, 7);
  sw::Prefs::SetInt(TagIDs::savedLevelNum, 0);  // a stored 0 becomes 1
  LevelManager* manager = MakeManager(3);
  EXPECT_EQ(CurrentLevelName(manager), "Level0");
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::curLevelNum, -1), 0);
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::savedLevelNum, 0), 1);
  EXPECT_EQ(manager->CurLevelNum(), 0);
}

// The shown number and the index go to disk in one write, so that no kill can store one without
// the other; a number at the largest value the store keeps stays there.
TEST_F(LevelManagerTest, AWinStoresNumberAndIndexInOneWriteAndTheNumberSaturates) {
  struct Case {
    int storedNumber;
    int expectedNumber;
    int expectedIndex;
  };
  // The index is not reset between the cases, so three wins over three levels take it from 0 to 1,
  // 2 and back to 0. It moves on even in the last case, where the number stays at INT_MAX.
  const Case cases[] = {{1, 2, 1}, {INT_MAX - 1, INT_MAX, 2}, {INT_MAX, INT_MAX, 0}};
  LevelManager* manager = MakeManager(3);
  for (const Case& c : cases) {
    sw::Prefs::SetInt(TagIDs::savedLevelNum, c.storedNumber);
    // Counted after the number is set up, so that only the win's own write is measured.
    const unsigned long writes = sw::Prefs::filesWritten();
    GameStateManager::GotoState<EndGameState>();
    manager->LevelCompleted();
    EXPECT_EQ(sw::Prefs::filesWritten(), writes + 1) << c.storedNumber;
    EXPECT_EQ(sw::Prefs::GetInt(TagIDs::savedLevelNum, 0), c.expectedNumber);
    EXPECT_EQ(sw::Prefs::GetInt(TagIDs::curLevelNum, -1), c.expectedIndex);
  }
}

TEST_F(LevelManagerTest, QuittingOnTheSuccessScreenKeepsTheProgress) {
  LevelManager* manager = MakeManager(3);
  manager->LevelCompleted();
  // A new run: a new scene reads the stored progress.
  scene.reset();
  sw::Prefs::Close();
  ASSERT_TRUE(sw::Prefs::Open(folder.string(), nullptr));
  scene = std::make_unique<sw::Scene>();
  BuildScene();
  LevelManager* next = MakeManager(3);
  // The win alone stored index 1 and number 2: InstantiateNewLevel was not called before the
  // restart.
  EXPECT_EQ(CurrentLevelName(next), "Level1");
  EXPECT_EQ(sw::Prefs::GetInt(TagIDs::savedLevelNum, 0), 2);
}

}  // namespace
