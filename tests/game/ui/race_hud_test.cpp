/*
 * Plays the first level and checks the count shown over the player's stack and the badge of each
 * tower. Wood is laid beside the player until the stack holds eight pieces, then the player visits
 * a tower for a moment and leaves. After the visit the shown numbers are compared with the stack's
 * and the tower's own counts, because the number of pieces handed over depends on timing. Indices
 * start at zero: Badge(1), Count(1) and Towers()[1] all belong to the second tower.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/characters/player_move.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tower_manager.h"
#include "game/economy/wood_ctrl.h"
#include "game/economy/wood_pool.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/ui/pos_change.h"
#include "game/ui/race_hud.h"
#include "support/main_scene_fixture.h"

namespace {

// The shipped scene's first level, the match under way.
class RaceHudTest : public sw::test::MainSceneTest {
 protected:
  RaceHudTest() : MainSceneTest("stackwood-race-hud") {}

  RaceHud& Hud() { return *scene->Find("UI/GamePanel")->GetComponent<RaceHud>(); }
  sw::GameObject& Badge(int i) { return Hud().towerBadges[static_cast<size_t>(i)]->gameObject(); }
  std::string Count(int i) { return Badge(i).Find("Plate/Count")->GetComponent<sw::Text>()->text; }
};

TEST_F(RaceHudTest, TheCarriedCountAndEachTowersFillShowInTheOwnersColour) {
  GameStateManager::GotoState<StartGameState>();
  RunFrames(2);
  sw::GameObject* level = LevelManager::instance()->currentLevel();
  ASSERT_NE(level, nullptr);
  PlayerMove* player = level->GetComponentInChildren<PlayerMove>();
  PlayerWoodCtrl* stack = player->gameObject().GetComponentInChildren<PlayerWoodCtrl>();
  TowerManager* towers = level->GetComponentInChildren<TowerManager>();
  ASSERT_TRUE(player != nullptr && stack != nullptr && towers != nullptr);
  sw::GameObject* carried = &Hud().carriedText->gameObject();
  EXPECT_FALSE(carried->activeSelf()) << "nothing carried, no count";
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Badge(i).activeSelf());
    EXPECT_EQ(Count(i), "0/100");
    EXPECT_FALSE(Badge(i).Find("Mark")->activeSelf());
  }

  // Eight of the player's pieces land on its stack.
  for (int i = 0; i < 8; ++i) {
    // Each piece appears 0.8 to the side of the player and 0.4 up. The 0.3 s at the end of the
    // round let it reach the stack before the next one appears in the same place.
    WoodCtrl* wood = WoodPool::instance()->GetWood(
        level->transform(), player->transform().position() + sw::Vec3(0.8f, 0.4f, 0.0f),
        sw::Vec3(0.0f));
    // The same index as materials[1], the colour expected on the tower's badge below.
    wood->SetWood(1);
    wood->gameObject().layer = scene->layers().NameToLayer(WoodCtrl::kPickLayerName);
    RunFor(0.3f);
  }
  // Stops the test here on a miss, as the tower can only be filled from this stack.
  ASSERT_EQ(stack->WoodNum(), 8);
  EXPECT_TRUE(carried->activeSelf());
  EXPECT_EQ(carried->GetComponent<sw::Text>()->text, "8");
  // Over the stack: above the character's feet on the screen.
  const sw::Vec2 feet = PosChange::WorldToUguiInRect(player->transform().position());
  EXPECT_GT(carried->GetComponent<sw::RectTransform>()->anchoredPosition.y, feet.y);

  // Three of them go to the second tower: its badge counts them in blue, and it is ours.
  TowerCtrl& tower = *towers->Towers()[1];
  player->transform().SetPosition(tower.transform().position() + sw::Vec3(0, 0, -2.6f));
  // A short stay hands over part of the stack. The longer wait after the player has left lets the
  // counts settle before they are read.
  RunFor(0.14f);
  player->transform().SetPosition(sw::Vec3(-40.0f, 0.0f, -30.0f));  // away from everything
  RunFor(0.5f);
  ASSERT_GT(tower.OwnerFill(), 0);
  EXPECT_EQ(carried->GetComponent<sw::Text>()->text, std::to_string(stack->WoodNum()));
  EXPECT_EQ(Count(1), std::to_string(tower.OwnerFill()) + "/100");
  const sw::Color blue = GameManager::instance()->materials[1]->color;
  const sw::Color shown = Badge(1).Find("Plate/Count")->GetComponent<sw::Text>()->color;
  // Red, green and blue must match the owner's material; alpha is not compared.
  EXPECT_NEAR(shown.r, blue.r, 1e-3f);
  EXPECT_NEAR(shown.g, blue.g, 1e-3f);
  EXPECT_NEAR(shown.b, blue.b, 1e-3f);
  EXPECT_TRUE(Badge(1).Find("Mark")->activeSelf()) << "the player's tower is marked";
  EXPECT_FALSE(Badge(0).Find("Mark")->activeSelf());
  // A few pieces out of 100 must already give the bar some width, while a tower with none has a
  // width of exactly zero.
  EXPECT_GT(Badge(1).Find("Plate/Bar/Fill")->GetComponent<sw::RectTransform>()->size().x, 0.0f);
  EXPECT_EQ(Badge(0).Find("Plate/Bar/Fill")->GetComponent<sw::RectTransform>()->size().x, 0.0f);
}

}  // namespace
