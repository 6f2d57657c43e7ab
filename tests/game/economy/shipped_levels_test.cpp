// The shipped levels keep the rules of a fair race that their layouts must not break: the player's
// trees yield at least as much wood per regrowth cycle as any rival's, and one trip through a gate
// cannot fill a tower.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/data/scene_loader.h"
#include "game/characters/move_ctrl.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tree_ctrl.h"
#include "game/framework/gate_lanes.h"
#include "game/framework/level_manager.h"
#include "support/main_scene_fixture.h"

namespace {

class ShippedLevelsTest : public sw::test::MainSceneTest {
 protected:
  ShippedLevelsTest() : MainSceneTest("stackwood-shipped-levels") {}
};

TEST_F(ShippedLevelsTest, EveryLevelIsAFairRaceThatNoGateTripWins) {
  LevelManager* manager = scene->FindObjectOfType<LevelManager>();
  ASSERT_NE(manager, nullptr);
  ASSERT_GE(manager->levelList.size(), 10u);
  for (const sw::TemplateRef& ref : manager->levelList) {
    SCOPED_TRACE(ref.path);
    const sw::GameObject* level = ref.Get();
    ASSERT_NE(level, nullptr);

    // Wood per regrowth cycle: a tree's segments, each cut throwing 4 to 6 pieces from the
    // player's trees and 2 to 4 from a rival's (the means count).
    std::array<double, 5> wood{};
    for (const TreeCtrl* tree : level->GetComponentsInChildren<TreeCtrl>(true)) {
      ASSERT_GE(tree->id, 1);
      ASSERT_LE(tree->id, 4);
      wood[static_cast<size_t>(tree->id)] +=
          tree->gameObject().childCount() * (tree->id == 1 ? 5.0 : 3.0);
    }
    for (int rival = 2; rival <= 4; ++rival) {
      EXPECT_GT(wood[static_cast<size_t>(rival)], 0.0) << "rival " << rival << " has trees";
      EXPECT_GE(wood[1], wood[static_cast<size_t>(rival)]) << "rival " << rival;
    }

    const auto lanes = level->GetComponentsInChildren<GateLanes>(true);
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_GE(lanes[0]->multX.size(), 2u);
    EXPECT_GT(lanes[0]->maxStack, 0);
    const auto towers = level->GetComponentsInChildren<TowerCtrl>(true);
    EXPECT_EQ(towers.size(), 4u);
    for (const TowerCtrl* tower : towers) {
      // Children: the base, the ladder, then the blocks.
      EXPECT_LT(lanes[0]->maxStack, tower->gameObject().childCount() - 2)
          << "one trip through a gate fills " << tower->gameObject().name;
    }
    EXPECT_EQ(level->GetComponentsInChildren<MoveCtrl>(true).size(), 4u);
  }
}

}  // namespace
