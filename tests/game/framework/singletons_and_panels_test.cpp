#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/data/component_fields.h"
#include "game/framework/manager_base.h"
#include "game/framework/panel_base.h"
#include "game/framework/ui_manager_base.h"
#include "support/scene_fixture.h"

namespace {

class TestManager : public ManagerBase<TestManager> {};
class StartPanel : public PanelBase {};
class GamePanel : public PanelBase {};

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
  UIManagerBase::OpenPanel<GamePanel>();
  UIManagerBase::OpenPanel<GamePanel>();
  EXPECT_TRUE(game->activeInHierarchy());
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

}  // namespace
