/*
 * Checks the sphere overlap and raycast queries of Physics against a small level that is built
 * afresh for each test. Tests switch, scale or add colliders and then compare what a query finds
 * with distances worked out from the shapes. Membership checks go through a helper that sorts the
 * hits by name, so they say nothing about order. The parameterised test covers order: it compares
 * the raw hits with a walk of Bullet's own broadphase trees.
 */
#include <random>
#include <set>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"
#include "physics_fixture.h"

namespace sw::test {
namespace {

// A small level: two trees, a tower, a character and two pieces on their layers.
class QueryTest : public PhysicsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it names the layers that OnLayer looks up.
    PhysicsTest::SetUp();
    Ground()->layer = 0;
    OnLayer(Box("TreeA", {2.0f, 1.5f, 0.0f}, {1.0f, 3.0f, 1.0f}), "Tree");
    OnLayer(Box("TreeB", {-2.5f, 1.5f, 0.0f}, {1.0f, 3.0f, 1.0f}), "Tree");
    // The tower's near face is at z = 4.5, out of reach of the spheres around the origin, so it
    // can be on a mask and still not be found.
    OnLayer(Box("Tower", {0.0f, 4.0f, 6.0f}, {3.0f, 8.0f, 3.0f}), "Tower");
    GameObject* character = scene.CreateGameObject("Character");
    character->transform().SetPosition({0.0f, 0.9f, -1.0f});
    character->AddComponent<CapsuleCollider>()->height = 1.8f;
    // Kinematic, so the character stays at its height instead of being moved by gravity or
    // contacts.
    character->AddComponent<Rigidbody>()->SetKinematic(true);
    OnLayer(character, "Character");
    OnLayer(Piece("Piece1", {0.5f, 0.08f, 0.5f}, {-90.0f, 0.0f, 0.0f}), "Wood");
    OnLayer(Piece("Piece2", {-0.5f, 0.08f, 0.8f}, {-90.0f, 45.0f, 0.0f}), "Wood");
    Run(0.1f);
  }

  // Hands the object back so that a call can wrap the one that creates it.
  GameObject* OnLayer(GameObject* o, const char* layerName) {
    o->layer = scene.layers().NameToLayer(layerName);
    return o;
  }

  // The names come back sorted, so expected lists must be in alphabetical order, whatever order
  // the query gave.
  std::vector<std::string> Overlap(const Vec3& c, float r, int mask) {
    Physics::OverlapSphere(c, r, mask, _buffer);
    return Names(_buffer);
  }

  // Holds the raw hits of the latest query, in the order the query gave them; the order test reads
  // it directly.
  std::vector<Collider*> _buffer;
};

using Strings = std::vector<std::string>;

TEST_F(QueryTest, OverlapSphereFiltersByLayerMask) {
  struct Case {
    int mask;
    Strings expected;
  };
  // TreeB's face is at x = -2, exactly one radius from the centre, so these cases also expect a
  // touching shape to count as a hit. The mask 1 << 3 is the Character layer written as a number.
  const Case cases[] = {
      {scene.layers().GetMask("Tree"), {"TreeA", "TreeB"}},
      {scene.layers().GetMask("Wood"), {"Piece1", "Piece2"}},
      {scene.layers().GetMask("Character", "Tower"), {"Character"}},
      {1 << 3, {"Character"}},
      {0, {}},
      {LayerMask::kAll, {"Character", "Ground", "Piece1", "Piece2", "TreeA", "TreeB"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Overlap({0.0f, 0.5f, 0.0f}, 2.0f, c.mask), c.expected) << "mask " << c.mask;
  }
}

TEST_F(QueryTest, OverlapSphereChecksTheExactShapeAndScale) {
  const int trees = scene.layers().GetMask("Tree");
  // TreeA's face is at x = 1.5; its bounds reach a sphere that its corner does not.
  EXPECT_EQ(Overlap({1.0f, 1.5f, 0.0f}, 0.55f, trees), Strings{"TreeA"});
  // The face is 0.5 away from x = 1, so 0.55 reaches it and 0.45 does not.
  EXPECT_EQ(Overlap({1.0f, 1.5f, 0.0f}, 0.45f, trees), Strings{});
  // The corner at x = 1.5, z = -0.5 is 0.3 away on both axes, which makes 0.42 and is more than
  // the radius of 0.4. A test of bounds alone would report a hit here.
  EXPECT_EQ(Overlap({1.2f, 1.5f, -0.8f}, 0.4f, trees), Strings{});

  scene.Find("TreeA")->transform().SetLocalScale({2.0f, 1.0f, 1.0f});  // face now at x = 1
  Run(0.05f);
  // The sphere reaches x = 1.05, past the scaled face but well short of the old one at 1.5.
  EXPECT_EQ(Overlap({0.8f, 1.5f, 0.0f}, 0.25f, trees), Strings{"TreeA"});
}

// Every collider shape is measured as itself (its own axis, radius, rotation and scale), with
// the rounding of its edges; a sphere just short of it finds nothing.
TEST_F(QueryTest, OverlapSphereMeasuresEachShapeOnItsOwnAxes) {
  // A layer that nothing else in the level uses, so a hit can only come from the four shapes
  // below.
  constexpr int kLayer = 9;
  GameObject* ball = scene.CreateGameObject("Ball");
  ball->transform().SetPosition({10.0f, 1.0f, 0.0f});
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  GameObject* capsule = scene.CreateGameObject("Capsule");
  capsule->transform().SetPosition({20.0f, 1.0f, 0.0f});
  auto* capsuleShape = capsule->AddComponent<CapsuleCollider>();
  capsuleShape->radius = 0.4f;
  capsuleShape->height = 1.8f;  // its end spheres' centres at z = -0.5 and 0.5
  capsuleShape->direction = 2;
  GameObject* cylinder = scene.CreateGameObject("Cylinder");
  cylinder->transform().SetPosition({30.0f, 1.0f, 0.0f});
  // The axis runs along x, so the half length is 1 x 1.5. The radius takes the larger of the other
  // two scales, 0.5 x 2 = 1, and holds for z as well, although z itself is not scaled.
  cylinder->transform().SetLocalScale({1.5f, 2.0f, 1.0f});  // radius 1, half length 1.5 along x
  auto* cylinderShape = cylinder->AddComponent<CylinderCollider>();
  cylinderShape->radius = 0.5f;
  cylinderShape->height = 2.0f;
  cylinderShape->direction = 0;
  GameObject* turned = Box("Turned", {40.0f, 1.0f, 0.0f}, Vec3(1.0f));
  turned->transform().SetEulerAngles({0.0f, 45.0f, 0.0f});  // a corner at x = 40.71
  for (GameObject* o : {ball, capsule, cylinder, turned}) {
    o->layer = kLayer;
  }
  Run(0.05f);

  struct Case {
    const char* what;
    Vec3 center;
    float hits;    // a radius that reaches the shape
    float misses;  // one that falls short
    const char* name;
  };
  // Each pair of radii brackets the true distance. The capsule's tip is at z = 0.5 + 0.4 = 0.9, so
  // 0.6 from a centre at 1.5. The cylinder's rim is 0.4 away along x and 0.3 along z, which makes
  // 0.5. The turned box has its corner at 40.71, so 0.29 from x = 41.
  const Case cases[] = {
      {"sphere", {11.0f, 1.0f, 0.0f}, 0.52f, 0.48f, "Ball"},
      {"capsule end", {20.0f, 1.0f, 1.5f}, 0.62f, 0.58f, "Capsule"},
      {"capsule side", {20.9f, 1.0f, 0.3f}, 0.52f, 0.48f, "Capsule"},
      {"cylinder side", {30.0f, 1.0f, 1.5f}, 0.52f, 0.48f, "Cylinder"},
      {"cylinder end", {32.0f, 1.0f, 0.0f}, 0.52f, 0.48f, "Cylinder"},
      {"cylinder rim", {31.9f, 1.0f, 1.3f}, 0.54f, 0.46f, "Cylinder"},
      {"turned box corner", {41.0f, 1.0f, 0.0f}, 0.33f, 0.25f, "Turned"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Overlap(c.center, c.hits, 1 << kLayer), Strings{c.name}) << c.what;
    EXPECT_EQ(Overlap(c.center, c.misses, 1 << kLayer), Strings{}) << c.what;
  }
}

// No frame runs between a switch and the query after it, so each switch has to show at once.
TEST_F(QueryTest, DisabledCollidersAndInactiveObjectsAreNotFound) {
  const int mask = scene.layers().GetMask("Tree", "Wood", "Character");
  GameObject* piece = scene.Find("Piece1");
  scene.Find("TreeA")->GetComponent<BoxCollider>()->SetEnabled(false);
  piece->SetActive(false);
  GameObject* character = scene.Find("Character");
  EXPECT_EQ(Overlap({0.0f, 0.5f, 0.0f}, 2.5f, mask), (Strings{"Character", "Piece2", "TreeB"}));

  RaycastHit hit;
  // The ray starts to the right of TreeB and goes away from it, so the disabled TreeA is the only
  // tree in its path.
  EXPECT_FALSE(Physics::Raycast({{-1.0f, 1.5f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 10.0f,
                                scene.layers().GetMask("Tree"), hit));
  character->GetComponent<CapsuleCollider>()->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast({{0.0f, 0.9f, -5.0f}, {0.0f, 0.0f, 1.0f}}, 10.0f,
                                scene.layers().GetMask("Character"), hit));

  // Back on, found again where they are.
  scene.Find("TreeA")->GetComponent<BoxCollider>()->SetEnabled(true);
  piece->SetActive(true);
  EXPECT_EQ(Overlap({0.0f, 0.5f, 0.0f}, 2.5f, scene.layers().GetMask("Tree", "Wood")),
            (Strings{"Piece1", "Piece2", "TreeA", "TreeB"}));
}

TEST_F(QueryTest, RaycastReportsTheNearestHitOnTheMaskedLayers) {
  RaycastHit hit;
  const Ray alongX{{-10.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
  ASSERT_TRUE(Physics::Raycast(alongX, 100.0f, scene.layers().GetMask("Tree"), hit));
  EXPECT_EQ(hit.collider->gameObject().name, "TreeB");
  // TreeB spans x = -3 to -2, so a ray from x = -10 meets it after 7, and the normal points back
  // along the ray.
  EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
  EXPECT_NEAR(hit.point.x, -3.0f, 1e-3f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
  EXPECT_EQ(hit.transform(), &scene.Find("TreeB")->transform());

  // The nearer tree is not on the mask; the finale's mask of characters and targets.
  const Ray downZ{{0.0f, 0.9f, -10.0f}, {0.0f, 0.0f, 1.0f}};
  // 1032 is 1024 + 8, the bits of layers 10 and 3.
  ASSERT_TRUE(Physics::Raycast(downZ, 10000.0f, 1032, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Character");
  EXPECT_EQ(hit.rigidbody(), scene.Find("Character")->GetComponent<Rigidbody>());

  // Half a unit short of the face at distance 7, so the length limit alone rules the hit out.
  EXPECT_FALSE(Physics::Raycast(alongX, 6.5f, scene.layers().GetMask("Tree"), hit));
  EXPECT_FALSE(
      Physics::Raycast({{0.0f, 50.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, 100.0f, LayerMask::kAll, hit));
}

TEST_F(QueryTest, ColliderMadeAndSizedByCodeIsFoundInTheSameFrame) {
  GameObject* wall = Box("Wall", {0.0f, 1.0f, -6.0f}, Vec3(1.0f));
  // Resized after the collider was added and with no frame run. The sphere at x = 4.5 would miss
  // the unit box the wall began as, and the ray meets the new face at z = -6.25, so 2.75 from its
  // start.
  wall->GetComponent<BoxCollider>()->size = {10.0f, 2.0f, 0.5f};
  EXPECT_EQ(Overlap({4.5f, 1.0f, -6.0f}, 0.1f, 1), Strings{"Wall"});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({{-4.5f, 1.0f, -9.0f}, {0.0f, 0.0f, 1.0f}}, 10.0f, 1, hit));
  EXPECT_NEAR(hit.distance, 2.75f, 1e-3f);
}

// Callers act on the hits in the order they come (a carrier picks pieces up one by one), so the
// order is that of a walk of the broadphase's trees, whatever the tree looks like: a heap of
// pieces falling, coming to rest, switched off and on; in a small world and in a large one.
class QueryOrder : public QueryTest, public testing::WithParamInterface<int> {};

TEST_P(QueryOrder, OverlapSphereGivesItsHitsInTheOrderOfTheBroadphaseWalk) {
  const int count = GetParam();
  // A fixed seed, so the generator gives the same sequence on each run.
  std::mt19937 random(11);
  const float side = count > 100 ? 6.0f : 3.0f;
  std::uniform_real_distribution<float> spread(-side, side);
  std::uniform_real_distribution<float> turn(0.0f, 180.0f);
  std::vector<GameObject*> pieces;
  for (int i = 0; i < count; ++i) {
    // Heights cycle through 0.2, 0.45, 0.7 and 0.95, so the pieces land at different times.
    const Vec3 at{spread(random), 0.2f + 0.25f * static_cast<float>(i % 4), spread(random)};
    pieces.push_back(
        OnLayer(Piece("Heap" + std::to_string(i), at, {0.0f, turn(random), turn(random)}),
                i % 3 == 0 ? "Tree" : "Wood"));
  }
  // The cast is unchecked: the world's broadphase must be a btDbvtBroadphase, or the walk below
  // reads the wrong type.
  const btDbvtBroadphase& broadphase = static_cast<const btDbvtBroadphase&>(
      *scene.System<PhysicsWorld>().bulletWorld().getBroadphase());
  // Collects the collider of each leaf the walk meets, in order. It goes from leaf to proxy to
  // collision object to the PhysicsBody in the user pointer, so that pointer must be set on every
  // object met.
  struct Walk : btDbvt::ICollide {
    std::vector<Collider*> met;
    void Process(const btDbvtNode* leaf) override {
      const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      met.push_back(&static_cast<PhysicsBody*>(object->getUserPointer())->collider());
    }
  };
  int compared = 0;
  const auto check = [&](const char* when) {
    for (const float radius : {0.4f, 0.9f, 2.5f}) {
      for (const Vec3 centre :
           {Vec3{0.0f, 0.2f, 0.0f}, Vec3{1.0f, 0.5f, -0.5f}, Vec3{-1.2f, 0.1f, 1.0f}}) {
        const int mask = scene.layers().GetMask("Wood", "Tree");
        Physics::OverlapSphere(centre, radius, mask, _buffer);
        Walk walk;
        const btVector3 c(centre.x, centre.y, centre.z);
        const btVector3 e(radius, radius, radius);
        // The broadphase keeps more than one tree, and the order of the trees is part of the
        // expected order.
        for (const btDbvt& tree : broadphase.m_sets) {
          tree.collideTV(tree.m_root, btDbvtVolume::FromMM(c - e, c + e), walk);
        }
        // The walk goes by bounds, so it also meets colliders that the exact shape test or the
        // mask rejects. Keeping only those the query found leaves the order as the one thing to
        // compare.
        const std::set<Collider*> found(_buffer.begin(), _buffer.end());
        std::vector<Collider*> inWalkOrder;
        for (Collider* met : walk.met) {
          if (found.count(met) != 0) {
            inWalkOrder.push_back(met);
          }
        }
        // Compared by name first, so a hit missing from the walk is told apart from hits in the
        // wrong order.
        EXPECT_EQ(Names(inWalkOrder), Names(_buffer)) << when << ": a hit the walk never meets";
        EXPECT_EQ(inWalkOrder, _buffer) << when << ", radius " << radius;
        compared += static_cast<int>(_buffer.size());
      }
    }
  };
  Run(0.1f);
  check("falling");
  for (size_t i = 0; i < pieces.size(); i += 4) {
    pieces[i]->GetComponent<BoxCollider>()->SetEnabled(false);
  }
  Run(0.5f);
  check("some switched off");
  // Every second one of those switched off comes back; the others stay off for the last check.
  for (size_t i = 0; i < pieces.size(); i += 8) {
    pieces[i]->GetComponent<BoxCollider>()->SetEnabled(true);
  }
  Run(3.0f);
  // Makes sure the last check really sees a heap with many bodies at rest.
  ASSERT_GT(scene.System<PhysicsWorld>().restingCount(), count / 4);
  check("at rest");
  // Guards against passing on empty results, since two empty lists would compare equal.
  EXPECT_GT(compared, count);  // the spheres find many pieces each
}

INSTANTIATE_TEST_SUITE_P(Worlds, QueryOrder, testing::Values(30, 200),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param < 64 ? "Small" : "Large";
                         });

TEST_F(QueryTest, QueriesWithoutAPhysicsWorldFindNothing) {
  Scene empty;  // the current scene now
  // Starts with an entry, so the test shows that the query clears the list even when there is
  // nothing to search.
  std::vector<Collider*> found{nullptr};
  EXPECT_EQ(Physics::OverlapSphere({0.0f, 0.0f, 0.0f}, 10.0f, LayerMask::kAll, found), 0);
  EXPECT_TRUE(found.empty());
  RaycastHit hit;
  EXPECT_FALSE(
      Physics::Raycast({{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, 10.0f, LayerMask::kAll, hit));
}

}  // namespace
}  // namespace sw::test
