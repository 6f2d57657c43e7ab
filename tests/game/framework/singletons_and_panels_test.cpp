#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "engine/core/log.h"
#include "engine/data/component_fields.h"
#include "engine/prefs/prefs.h"
#include "game/audio/audio_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/manager_base.h"
#include "game/framework/panel_base.h"
#include "game/framework/ui_manager_base.h"
#include "support/scene_fixture.h"

namespace {

class TestManager : public ManagerBase<TestManager> {};
class StartPanel : public PanelBase {};
class GamePanel : public PanelBase {
 public:
  void Awake() override { ++awakes; }
  int awakes = 0;
};

// Asks, from inside its scene's frame, for what the game looks up by class.
class Asker : public sw::Component {
 public:
  void Update() override {
    if (first) {
      std::exchange(first, nullptr)();
    }
    manager = TestManager::instance();
    panel = UIManagerBase::GetPanel<GamePanel>();
    states = &GameStateManager::gameState();
    soundOn = AudioManager::SoundOn();
  }

  TestManager* manager = nullptr;
  GamePanel* panel = nullptr;
  const StateMachine* states = nullptr;
  bool soundOn = false;
  std::function<void()> first;  // run once, at the start of the next Update
};

// A scene with a manager, a canvas with its panel and sound manager, and an asker.
struct Furnished {
  TestManager* manager = nullptr;
  GamePanel* panel = nullptr;
  Asker* asker = nullptr;
};

Furnished Furnish(sw::Scene& scene) {
  Furnished f;
  f.manager = scene.CreateGameObject("manager")->AddComponent<TestManager>();
  sw::GameObject* ui = scene.CreateGameObject("UI");
  ui->SetActive(false);
  f.panel = scene.CreateGameObject("GamePanel", ui)->AddComponent<GamePanel>();
  ui->AddComponent<UIManager>();
  ui->AddComponent<AudioManager>();
  ui->SetActive(true);
  f.asker = scene.CreateGameObject("asker")->AddComponent<Asker>();
  return f;
}

const bool kRegistered = [] {
  sw::Fields<TestManager>("TestManager");
  sw::Fields<StartPanel>("StartPanel");
  sw::Fields<GamePanel>("GamePanel");
  return true;
}();

using SingletonsAndPanelsTest = sw::test::SceneTest;

TEST_F(SingletonsAndPanelsTest, InstanceIsFoundCachedAndSearchedAgainAfterDestroy) {
  sw::GameObject* inactive = scene->CreateGameObject("inactive");
  inactive->AddComponent<TestManager>();
  inactive->SetActive(false);
  TestManager* real = scene->CreateGameObject("real")->AddComponent<TestManager>();

  EXPECT_EQ(TestManager::instance(), real) << "an inactive one is not found";
  EXPECT_EQ(TestManager::instance(), real);
  scene->Destroy(&real->gameObject());
  RunFrames(1);
  inactive->SetActive(true);
  EXPECT_EQ(TestManager::instance(), inactive->GetComponent<TestManager>());
  scene->Destroy(inactive);
  RunFrames(1);
  // None left: one is made, so that instance never returns nothing.
  TestManager* made = TestManager::instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name, "TestManager");
}

TEST_F(SingletonsAndPanelsTest, PanelsUnderTheCanvasAreRegisteredHiddenOrNot) {
  sw::GameObject* ui = scene->CreateGameObject("UI");
  ui->SetActive(false);
  scene->CreateGameObject("StartPanel", ui)->AddComponent<StartPanel>();
  sw::GameObject* game = scene->CreateGameObject("GamePanel", ui);
  game->AddComponent<GamePanel>();
  game->SetActive(false);
  ui->AddComponent<UIManager>();
  ui->SetActive(true);

  ASSERT_NE(UIManagerBase::GetPanel<GamePanel>(), nullptr);
  EXPECT_FALSE(game->activeSelf());
  // Before play, a hidden panel is woken once and hidden again: its first showing makes nothing.
  RunFrames(1);
  EXPECT_EQ(game->GetComponent<GamePanel>()->awakes, 1);
  EXPECT_FALSE(game->activeSelf());
  UIManagerBase::OpenPanel<GamePanel>();
  UIManagerBase::OpenPanel<GamePanel>();
  EXPECT_TRUE(game->activeInHierarchy());
  EXPECT_EQ(game->GetComponent<GamePanel>()->awakes, 1);
  UIManagerBase::ClosePanel<GamePanel>();
  UIManagerBase::ClosePanel<GamePanel>();
  EXPECT_FALSE(game->activeSelf());
}

TEST_F(SingletonsAndPanelsTest, DuplicatePanelNamesAndUnknownPanelsAreReported) {
  std::vector<std::string> errors;
  auto previous = sw::Log::SetSink([&](sw::Log::Level level, std::string_view line) {
    if (level == sw::Log::Level::Error) {
      errors.emplace_back(line);
    }
  });
  sw::GameObject* ui = scene->CreateGameObject("UI");
  ui->SetActive(false);
  scene->CreateGameObject("StartPanel", ui)->AddComponent<StartPanel>();
  scene->CreateGameObject("StartPanel", ui)->AddComponent<StartPanel>();
  scene->CreateGameObject("GamePanel", ui)->AddComponent<GamePanel>();
  ui->AddComponent<UIManager>();
  ui->SetActive(true);

  EXPECT_NE(UIManagerBase::GetPanel<StartPanel>(), nullptr);
  // The map building stopped at the second "StartPanel".
  EXPECT_EQ(UIManagerBase::GetPanel<GamePanel>(), nullptr);
  sw::Log::SetSink(previous);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("StartPanel"), std::string::npos);
  EXPECT_NE(errors[1].find("GamePanel"), std::string::npos);
}

// Two scenes alive (a run's scene and the next one's, say): each scene's components reach their
// own scene's managers, panels, state machine and sound switch, whichever scene was made last
// and whichever asked first.
TEST_F(SingletonsAndPanelsTest, EachSceneKeepsItsOwnManagersPanelsStatesAndSwitches) {
  sw::Prefs::SetInt("SoundOn", 1);
  const Furnished older = Furnish(*scene);
  auto newerScene = std::make_unique<sw::Scene>();
  newerScene->SetRenderEnabled(false);
  const Furnished newer = Furnish(*newerScene);
  // The newer scene turns its sound off; the older one's switch stays as the settings had it.
  newer.asker->first = [] { AudioManager::Switch(); };
  newerScene->RunFrame(1.0f / 60.0f);
  RunFrames(1);

  EXPECT_EQ(older.asker->manager, older.manager);
  EXPECT_EQ(newer.asker->manager, newer.manager);
  EXPECT_EQ(older.asker->panel, older.panel);
  EXPECT_EQ(newer.asker->panel, newer.panel);
  EXPECT_EQ(older.asker->states, &GameStateManager::gameState(*scene));
  EXPECT_EQ(newer.asker->states, &GameStateManager::gameState(*newerScene));
  EXPECT_NE(older.asker->states, newer.asker->states);
  EXPECT_TRUE(older.asker->soundOn);
  EXPECT_FALSE(newer.asker->soundOn);
  // Named by scene, each lookup gives that scene's own, also outside a frame, where no scene is
  // the running one while two live.
  ASSERT_EQ(sw::Scene::Running(), nullptr);
  EXPECT_EQ(TestManager::instance(*newerScene), newer.manager);
  EXPECT_EQ(TestManager::instance(*scene), older.manager);
  EXPECT_EQ(UIManagerBase::GetPanel<GamePanel>(*newerScene), newer.panel);
  EXPECT_EQ(UIManagerBase::GetPanel<GamePanel>(*scene), older.panel);
  GameStateManager::GotoState<FailState>(*newerScene);
  EXPECT_EQ(GameStateManager::gameState(*newerScene).CurrentState(),
            GameStateManager::GetState<FailState>(*newerScene));
  EXPECT_NE(GameStateManager::gameState(*scene).CurrentState(),
            GameStateManager::GetState<FailState>(*scene));
  AudioManager::Switch(*scene);
  EXPECT_FALSE(AudioManager::SoundOn(*scene));
  AudioManager::Switch(*newerScene);
  EXPECT_TRUE(AudioManager::SoundOn(*newerScene));
  EXPECT_FALSE(AudioManager::SoundOn(*scene));
  sw::Prefs::DeleteKey("SoundOn");
}

}  // namespace
