#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"
#include "physics_fixture.h"

namespace sw::test {
namespace {

// Bullet's own allocations, counted while a test has them counted.
std::atomic<int> gBulletAllocations{0};

void* CountedBulletAlloc(size_t size) {
  gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}

// Bodies at rest leave the step; whatever would have moved them brings them back.
class RestTest : public PhysicsTest {
 protected:
  void TearDown() override {
    Physics::SetGravity({0.0f, -9.81f, 0.0f});
    PhysicsTest::TearDown();
  }

  PhysicsWorld& world() { return scene.System<PhysicsWorld>(); }

  // Runs until every dynamic body rests, at most `seconds`.
  bool RunToRest(int bodies, float seconds = 3.0f) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      scene.RunFrame(1.0f / 60.0f);
      if (world().restingCount() == bodies) {
        return true;
      }
    }
    return false;
  }
};

struct WakeCase {
  const char* name;
  std::function<void(GameObject& holder, GameObject& piece)> wake;
  std::function<bool(const Vec3& before, const Vec3& after)> moved;
};

void PrintTo(const WakeCase& c, std::ostream* os) {
  *os << c.name;
}

class WakeCauses : public RestTest, public testing::WithParamInterface<WakeCase> {};

TEST_P(WakeCauses, ARestingPieceWakesForEachCauseThatWouldMoveIt) {
  Ground();
  GameObject* holder = scene.CreateGameObject("Holder");
  GameObject* piece = Piece("Piece", {0.0f, 0.3f, 0.0f}, {0.0f, 0.0f, 0.0f});
  piece->SetParent(holder);
  piece->layer = 6;
  auto* body = piece->GetComponent<Rigidbody>();
  ASSERT_TRUE(RunToRest(1));
  EXPECT_TRUE(body->IsSleeping());
  // Still a collider for queries and still a member of the world while it rests.
  std::vector<Collider*> found;
  EXPECT_EQ(Physics::OverlapSphere(piece->transform().position(), 0.1f, 1 << 6, found), 1);
  EXPECT_EQ(world().bodyCount(), 2);

  const Vec3 before = piece->transform().position();
  GetParam().wake(*holder, *piece);
  Run(0.25f);
  const Vec3 after = piece->transform().position();
  EXPECT_TRUE(GetParam().moved(before, after))
      << "from " << before.x << "," << before.y << " to " << after.x << "," << after.y;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WakeCauses,
    testing::Values(WakeCase{"MovedByCode",
                             [](GameObject&, GameObject& p) {
                               p.transform().SetPosition({1.0f, 1.0f, 0.0f});
                             },
                             [](const Vec3&, const Vec3& a) { return a.y < 0.9f && a.x > 0.95f; }},
                    WakeCase{"ParentMoved",
                             [](GameObject& h, GameObject&) {
                               h.transform().SetPosition({0.0f, 1.0f, 0.0f});
                             },
                             [](const Vec3& b, const Vec3& a) {
                               return a.y < b.y + 0.9f && a.y > b.y + 0.3f;
                             }},
                    WakeCase{"Pushed",
                             [](GameObject&, GameObject& p) {
                               p.GetComponent<Rigidbody>()->AddImpulse({0.0f, 0.6f, 0.0f});
                             },
                             [](const Vec3& b, const Vec3& a) { return a.y > b.y + 0.1f; }},
                    WakeCase{"GivenAVelocity",
                             [](GameObject&, GameObject& p) {
                               p.GetComponent<Rigidbody>()->SetVelocity({2.0f, 0.0f, 0.0f});
                             },
                             [](const Vec3& b, const Vec3& a) { return a.x > b.x + 0.1f; }},
                    WakeCase{"TurnedKinematicAndMoved",
                             [](GameObject&, GameObject& p) {
                               p.GetComponent<Rigidbody>()->SetKinematic(true);
                               p.transform().SetPosition({0.0f, 2.0f, 0.0f});
                             },
                             [](const Vec3&, const Vec3& a) { return a.y == 2.0f; }},
                    WakeCase{"GravityTurned",
                             [](GameObject&, GameObject&) {
                               Physics::SetGravity({0.0f, 9.81f, 0.0f});
                             },
                             [](const Vec3& b, const Vec3& a) { return a.y > b.y + 0.1f; }}),
    [](const testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

// A box dropped onto a resting piece lands on it, unless their layers ignore each other; then it
// falls through and the piece never wakes.
class FallOnto : public RestTest, public testing::WithParamInterface<bool> {};

TEST_P(FallOnto, AFallingBodyWakesARestingOneOnlyIfTheyCollide) {
  const bool collide = GetParam();
  Ground();
  GameObject* piece = Box("Piece", {0.0f, 0.3f, 0.0f}, {1.0f, 0.2f, 1.0f}, 0.2f);
  piece->layer = 6;
  auto* pieceBody = piece->GetComponent<Rigidbody>();
  Physics::IgnoreLayerCollision(3, 6, !collide);
  ASSERT_TRUE(RunToRest(1));
  const Vec3 rest = piece->transform().position();

  GameObject* box = Box("Box", {0.0f, 2.0f, 0.0f}, Vec3(0.4f), 1.0f);
  box->layer = 3;
  bool pieceWoke = false;
  for (int i = 0; i < 120; ++i) {
    scene.RunFrame(1.0f / 60.0f);
    pieceWoke = pieceWoke || !pieceBody->IsSleeping();
  }

  if (collide) {
    EXPECT_TRUE(pieceWoke);
    EXPECT_NEAR(box->transform().position().y, rest.y + 0.1f + 0.2f, 0.03f);
  } else {
    EXPECT_FALSE(pieceWoke);
    EXPECT_EQ(piece->transform().position(), rest);
    EXPECT_NEAR(box->transform().position().y, 0.2f, 0.03f);
  }
}

INSTANTIATE_TEST_SUITE_P(Layers, FallOnto, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Colliding" : "Ignored");
                         });

// Contacts a body had when it came to rest go on when it wakes: they do not begin again. A contact
// made again after the bodies parted does.
TEST_F(RestTest, ContactsHeldAtRestDoNotBeginAgainWhenTheBodiesWake) {
  Ground();
  GameObject* bottom = Box("Bottom", {0.0f, 0.25f, 0.0f}, Vec3(0.5f), 1.0f);
  GameObject* top = Box("Top", {0.0f, 0.76f, 0.0f}, Vec3(0.5f), 1.0f);
  auto* bottomLog = bottom->AddComponent<ContactLog>();
  auto* topLog = top->AddComponent<ContactLog>();
  ASSERT_TRUE(RunToRest(2));
  ASSERT_EQ(bottomLog->CollisionsWith("Ground"), 1);
  ASSERT_EQ(bottomLog->CollisionsWith("Top"), 1);
  ASSERT_EQ(topLog->CollisionsWith("Bottom"), 1);

  top->GetComponent<Rigidbody>()->WakeUp();  // wakes the bottom box through their contact
  Run(0.3f);
  EXPECT_EQ(world().restingCount(), 0);
  EXPECT_EQ(bottomLog->CollisionsWith("Ground"), 1);
  EXPECT_EQ(bottomLog->CollisionsWith("Top"), 1);
  EXPECT_EQ(topLog->CollisionsWith("Bottom"), 1);

  ASSERT_TRUE(RunToRest(2));
  top->transform().SetPosition({0.0f, 1.5f, 0.0f});
  Run(1.0f);
  EXPECT_EQ(topLog->CollisionsWith("Bottom"), 2);
  EXPECT_EQ(bottomLog->CollisionsWith("Ground"), 1);
}

// Code that holds a body where it already is (a character kept at its height every frame) writes
// rounding noise into its transform. That neither keeps it awake nor wakes it at rest; a move that
// goes beyond the noise, even one made of small steps, still does.
struct HoldCase {
  const char* name;
  float step;  // how far each frame's write moves on from the last one
  bool wakes;
};

void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.name;
}

class HeldInPlace : public RestTest, public testing::WithParamInterface<HoldCase> {};

TEST_P(HeldInPlace, ABodyHeldWhereItIsRestsUnlessTheHoldMovesIt) {
  Ground();
  GameObject* piece = Box("Piece", {0.0f, 0.4f, 0.0f}, Vec3(0.5f), 1.0f);
  const auto hold = [&](int frame, float step) {
    // Noise is a last-digit flicker; a creep adds up from frame to frame.
    const Vec3 p = piece->transform().position();
    const float flicker = (frame % 2 == 0 ? 1.0f : -1.0f) * 2e-7f;
    piece->transform().SetPosition({p.x, p.y + flicker, p.z + step});
  };
  // Held from the moment it lands, it still comes to rest.
  bool rested = false;
  for (int i = 0; i < 180 && !rested; ++i) {
    scene.RunFrame(1.0f / 60.0f);
    hold(i, 0.0f);
    rested = world().restingCount() == 1;
  }
  ASSERT_TRUE(rested);

  bool woke = false;
  const Vec3 before = piece->transform().position();
  for (int i = 0; i < 60; ++i) {
    hold(i, GetParam().step);
    scene.RunFrame(1.0f / 60.0f);
    woke = woke || world().restingCount() == 0;
  }
  EXPECT_EQ(woke, GetParam().wakes);
  if (GetParam().wakes) {
    EXPECT_GT(piece->transform().position().z, before.z + 30.0f * GetParam().step);
  } else {
    EXPECT_NEAR(piece->transform().position().z, before.z, 1e-6f);
  }
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldInPlace,
                         testing::Values(HoldCase{"Flicker", 0.0f, false},
                                         HoldCase{"Creep", 4e-6f, true},
                                         HoldCase{"Shift", 1e-3f, true}),
                         [](const testing::TestParamInfo<HoldCase>& info) {
                           return std::string(info.param.name);
                         });

// A collider switched off keeps its broadphase entry, parked; back on where it was (its bounds
// within the old ones), it meets its neighbours again. A parked collider may go at any time.
TEST_F(RestTest, ASwitchedOffColliderIsParkedAndMeetsItsNeighboursAgainWhereItWas) {
  Ground();
  GameObject* piece = Piece("Piece", {0.0f, 0.3f, 0.0f}, {0.0f, 0.0f, 0.0f});
  auto* collider = piece->GetComponent<BoxCollider>();
  auto* body = piece->GetComponent<Rigidbody>();
  ASSERT_TRUE(RunToRest(1));
  const Vec3 rest = piece->transform().position();
  const btBroadphaseProxy* entry = collider->body()->bullet().getBroadphaseHandle();

  // Parked once at rest, once awake.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      body->WakeUp();
      ASSERT_EQ(world().restingCount(), 0);
    }
    collider->SetEnabled(false);
    EXPECT_EQ(world().parkedCount(), 1);
    EXPECT_EQ(world().bodyCount(), 1);
    Run(0.1f);
    collider->SetEnabled(true);
    EXPECT_EQ(world().parkedCount(), 0);
    EXPECT_EQ(collider->body()->bullet().getBroadphaseHandle(), entry);
    // It is held by the ground from the first step on; it does not sink in and get pushed out.
    float lowest = rest.y;
    for (int i = 0; i < 60; ++i) {
      scene.RunFrame(1.0f / 60.0f);
      lowest = std::min(lowest, piece->transform().position().y);
    }
    EXPECT_GT(lowest, rest.y - 0.005f) << "round " << round;
    EXPECT_NEAR(piece->transform().position().y, rest.y, 0.005f) << "round " << round;
  }

  collider->SetEnabled(false);
  scene.Destroy(piece);
  Run(0.05f);
  EXPECT_EQ(world().parkedCount(), 0);
  EXPECT_EQ(world().bodyCount(), 1);
}

// A collider that goes leaves the memory of its body to the next body the world makes (a level
// built where the last one was). The new body is as new, whatever shape and state the old one had:
// it falls, rests at its own height and is found as its own shape.
TEST_F(RestTest, ABodyMadeInTheMemoryOfOneThatWentIsAsNew) {
  Ground();
  const auto make = [&](const std::string& name, int shape, float x) {
    GameObject* o = scene.CreateGameObject(name);
    o->transform().SetPosition({x, 1.0f, 0.0f});
    switch (shape) {
      case 0:
        o->AddComponent<BoxCollider>()->size = {0.5f, 0.16f, 0.16f};
        break;
      case 1:
        o->AddComponent<SphereCollider>()->radius = 0.2f;
        break;
      case 2: {
        auto* capsule = o->AddComponent<CapsuleCollider>();
        capsule->radius = 0.2f;
        capsule->height = 1.0f;
        break;
      }
      default: {
        auto* cylinder = o->AddComponent<CylinderCollider>();
        cylinder->radius = 0.2f;
        cylinder->height = 0.4f;
        break;
      }
    }
    o->AddComponent<Rigidbody>()->freezeRotation = true;
    return o;
  };
  // The heights at which each shape rests on the ground.
  const float restHeight[] = {0.08f, 0.2f, 0.5f, 0.2f};

  std::vector<GameObject*> old;
  for (int shape = 0; shape < 4; ++shape) {
    old.push_back(make("Old" + std::to_string(shape), shape, 2.0f * static_cast<float>(shape)));
  }
  ASSERT_TRUE(RunToRest(4));
  // One goes at rest, one awake, one parked, one parked after it was awake.
  old[1]->GetComponent<Rigidbody>()->WakeUp();
  old[2]->GetComponent<Collider>()->SetEnabled(false);
  old[3]->GetComponent<Rigidbody>()->WakeUp();
  old[3]->SetActive(false);
  std::vector<const PhysicsBody*> went;
  for (GameObject* o : old) {
    went.push_back(o->GetComponent<Collider>()->body());
    scene.Destroy(o);
  }
  Run(0.05f);
  ASSERT_EQ(world().bodyCount(), 1);
  ASSERT_EQ(world().parkedCount(), 0);

  // Each shape now where another one was, in its memory.
  std::vector<GameObject*> fresh;
  for (int shape = 0; shape < 4; ++shape) {
    const int where = (shape + 1) % 4;
    fresh.push_back(make("New" + std::to_string(shape), shape, 2.0f * static_cast<float>(where)));
    EXPECT_NE(std::find(went.begin(), went.end(), fresh.back()->GetComponent<Collider>()->body()),
              went.end())
        << "shape " << shape;
  }
  ASSERT_TRUE(RunToRest(4));
  std::vector<Collider*> found;
  for (int shape = 0; shape < 4; ++shape) {
    const Vec3 at = fresh[static_cast<size_t>(shape)]->transform().position();
    EXPECT_NEAR(at.y, restHeight[shape], 0.01f) << "shape " << shape;
    const float top = 2.0f * restHeight[shape];
    EXPECT_EQ(Physics::OverlapSphere({at.x, top + 0.05f, 0.0f}, 0.07f, LayerMask::kAll, found), 1)
        << "shape " << shape;
    EXPECT_EQ(Physics::OverlapSphere({at.x, top + 0.1f, 0.0f}, 0.07f, LayerMask::kAll, found), 0)
        << "shape " << shape;
  }
}

// The most bodies and contacts a step of play has had so far are what Bullet's working arrays have
// room for. A burst, here a row of pieces landing side by side as one island, must not grow them
// in play: the room is there from the start.
TEST_F(RestTest, AStepBusierThanAnyBeforeAllocatesNothingInBullet) {
  Ground();
  // Play so far: one piece landing and coming to rest.
  Box("First", {0.0f, 0.26f, -2.0f}, Vec3(0.5f), 1.0f);
  ASSERT_TRUE(RunToRest(1));
  std::vector<Rigidbody*> row;
  for (int i = 0; i < 40; ++i) {
    // Each piece within the broadphase's reach of the next, so that the row is one island.
    row.push_back(Box("Piece" + std::to_string(i),
                      {0.52f * static_cast<float>(i) - 10.0f, 0.26f, 2.0f}, Vec3(0.5f), 1.0f)
                      ->GetComponent<Rigidbody>());
  }
  world().SyncTransforms();  // the new bodies are made
  btAlignedAllocSetCustom(&CountedBulletAlloc, &std::free);
  gBulletAllocations = 0;
  bool rested = false;
  for (int i = 0; i < 120 && !rested; ++i) {
    scene.RunFrame(1.0f / 60.0f);
    rested = std::all_of(row.begin(), row.end(), [](Rigidbody* r) { return r->IsSleeping(); });
  }
  const int allocations = gBulletAllocations;
  btAlignedAllocSetCustom(nullptr, nullptr);
  EXPECT_TRUE(rested);
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace sw::test
