/*
 * Tests the level that LevelSim builds and the physics it runs on. One test checks the layout as
 * built, before a frame has run; the others advance the scene at a fixed step and then look at the
 * resting pieces or compare overlap queries with distances measured directly. The layer numbers
 * checked in the first test are the ones the query masks rely on later.
 */
#include "bench/levelsim/level_sim.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace sw::bench {
namespace {

class LevelSimTest : public testing::Test {
 protected:
  // Time is reached through static calls, so it is reset to keep one test's frames from affecting
  // the next.
  void SetUp() override { Time::Reset(); }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      scene.RunFrame(1.0f / 60.0f);
    }
  }

  // GoogleTest makes a new fixture for each test, so no objects carry over between them.
  Scene scene;
};

std::vector<Vec3> Positions(const std::vector<Ref<GameObject>>& objects) {
  std::vector<Vec3> result;
  for (const auto& o : objects) {
    result.push_back(o->transform().position());
  }
  return result;
}

TEST_F(LevelSimTest, BuildsTheLevelOnItsLayersAndRepeatsWithTheSeed) {
  LevelSim sim(scene, 50, 7);
  const float half = LevelSim::Side(50) * 0.5f;
  ASSERT_EQ(sim.pieces().size(), 50u);
  ASSERT_EQ(sim.trees().size(), 40u);
  ASSERT_EQ(sim.towers().size(), 4u);
  ASSERT_EQ(sim.characters().size(), 4u);
  for (const auto& piece : sim.pieces()) {
    const Vec3 p = piece->transform().position();
    EXPECT_EQ(piece->layer, 6);
    EXPECT_LE(std::abs(p.x), half);
    EXPECT_LE(std::abs(p.z), half);
    EXPECT_GE(p.y, 0.5f);
    EXPECT_LE(p.y, 3.0f);
  }
  for (const auto& tree : sim.trees()) {
    EXPECT_EQ(tree->layer, 7);
  }
  for (const auto& tower : sim.towers()) {
    EXPECT_EQ(tower->layer, 8);
  }
  for (const auto& character : sim.characters()) {
    EXPECT_EQ(character->layer, 3);
    EXPECT_TRUE(character->GetComponent<Rigidbody>()->isKinematic);
  }
  // The ground's top is at y = 0.
  RaycastHit hit;
  // The ray starts 5 units up, just inside a corner, so the ground has to reach that far. Mask 1
  // selects layer 0 alone, which keeps the pieces, trees, towers and characters from being hit
  // instead.
  ASSERT_TRUE(
      Physics::Raycast({{half - 0.1f, 5.0f, half - 0.1f}, {0.0f, -1.0f, 0.0f}}, 10.0f, 1, hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);

  // A second scene keeps the two levels apart. Neither has run a frame, so the starting positions
  // are compared, and they must match exactly.
  Scene again;
  LevelSim same(again, 50, 7);
  EXPECT_EQ(Positions(same.pieces()), Positions(sim.pieces()));
  EXPECT_EQ(Positions(same.trees()), Positions(sim.trees()));
}

TEST_F(LevelSimTest, PiecesFallAndComeToRest) {
  LevelSim sim(scene, 30, 3);
  // 240 frames at 60 a second give the pieces 4 simulated seconds to fall and go to sleep.
  Run(240);

  for (const auto& piece : sim.pieces()) {
    const Vec3 p = piece->transform().position();
    EXPECT_TRUE(piece->GetComponent<Rigidbody>()->IsSleeping()) << p.x << ", " << p.z;
    // One strewn inside a tower or a tree is pushed out, maybe into the ground's surface.
    EXPECT_GT(p.y, -0.1f) << p.x << ", " << p.z;
    // Away from the towers and trees a piece lies flat on the ground.
    bool clear = std::abs(p.z) > 2.5f;
    for (const auto& tree : sim.trees()) {
      const Vec3 t = tree->transform().position();
      // Measured on the ground plane, leaving height out; one tree within 1.5 units is enough to
      // skip the stricter height check.
      clear = clear && glm::length(Vec2(p.x - t.x, p.z - t.z)) > 1.5f;
    }
    if (clear) {
      EXPECT_NEAR(p.y, 0.08f, 0.1f) << p.x << ", " << p.z;
    }
  }
}

TEST_F(LevelSimTest, QueriesFindWhatLiesInRange) {
  LevelSim sim(scene, 200, 5);
  Run(200);
  // 4 * 190 is 760, so the 200 frames must average more than 3.8 queries each.
  EXPECT_GT(sim.counters().queries, 4 * 190);
  EXPECT_GT(sim.counters().hits, 0);

  // Against the centres: a piece reaches at most 0.27 from its centre.
  std::vector<Collider*> found;
  for (const auto& character : sim.characters()) {
    const Vec3 c = character->transform().position();
    // Mask 1 << 6 selects the pieces' layer. The vector is shared by all the queries here, and the
    // checks take it to hold the latest results only.
    Physics::OverlapSphere(c, 3.0f, 1 << 6, found);
    for (const auto& piece : sim.pieces()) {
      const float d = glm::length(piece->transform().position() - c);
      const bool listed =
          std::find(found.begin(), found.end(), piece->GetComponent<Collider>()) != found.end();
      if (d < 3.0f) {
        EXPECT_TRUE(listed) << d;
      } else if (d > 3.27f) {
        // Between 3 and 3.27 either answer is accepted: a piece with its centre at 3.1 may or may
        // not reach into the sphere, depending on how it lies.
        EXPECT_FALSE(listed) << d;
      }
    }
  }
  // A tower finds the characters within 4 units, and nothing of the other layers.
  for (const auto& tower : sim.towers()) {
    const Vec3 c = tower->transform().position();
    Physics::OverlapSphere(c, 4.0f, 1 << 3, found);
    for (const Collider* collider : found) {
      EXPECT_EQ(collider->gameObject().layer, 3);
    }
  }
  GameObject* character = sim.characters()[0].Get();
  Physics::OverlapSphere(character->transform().position(), 0.1f, 1 << 3, found);
  // A small sphere at a character's own centre must find that one character, so the query also
  // reports a collider it starts inside.
  EXPECT_EQ(found.size(), 1u);
}

}  // namespace
}  // namespace sw::bench
