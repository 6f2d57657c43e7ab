#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace sw::test {
namespace {

using ContactTest = PhysicsTest;

// A character capsule as the game drives them: by velocity in each physics step (the rivals) or
// by moving its transform (the player).
class Walker : public Component {
 public:
  Vec3 direction{1.0f, 0.0f, 0.0f};
  float speed = 1.0f;
  bool byVelocity = true;

  void FixedUpdate() override {
    if (byVelocity) {
      gameObject().GetComponent<Rigidbody>()->SetVelocity(direction * speed);
    } else {
      transform().Translate(direction * speed * Time::deltaTime());
    }
  }
};

GameObject* Character(Scene& scene, const std::string& name, const Vec3& position) {
  GameObject* character = scene.CreateGameObject(name);
  character->transform().SetPosition(position);
  auto* capsule = character->AddComponent<CapsuleCollider>();
  capsule->radius = 0.4f;
  capsule->height = 1.8f;
  auto* body = character->AddComponent<Rigidbody>();
  body->freezeRotation = true;
  character->layer = 3;
  return character;
}

GameObject* Tree(Scene& scene, const Vec3& position) {
  GameObject* tree = scene.CreateGameObject("Tree");
  tree->transform().SetPosition(position);
  auto* trunk = tree->AddComponent<CylinderCollider>();
  trunk->radius = 0.5f;
  trunk->height = 3.0f;
  trunk->center = {0.0f, 1.5f, 0.0f};
  tree->layer = 7;
  return tree;
}

struct WalkCase {
  const char* name;
  float speed;
  bool byVelocity;
  float seconds;
};

class WalkIntoTree : public PhysicsTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(WalkIntoTree, CharacterStopsAtTheTrunkWithOneEnterOnEachSide) {
  Ground();
  GameObject* tree = Tree(scene, {0.0f, 0.0f, 0.0f});
  GameObject* character = Character(scene, "Character", {-3.0f, 0.9f, 0.0f});
  auto* walker = character->AddComponent<Walker>();
  walker->speed = GetParam().speed;
  walker->byVelocity = GetParam().byVelocity;
  auto* characterLog = character->AddComponent<ContactLog>();
  auto* treeLog = tree->AddComponent<ContactLog>();

  Run(GetParam().seconds);

  // Pressed against the trunk (radii 0.4 + 0.5), not through it, and still upright. Moved by
  // its transform it keeps sinking in by one step before it is pushed back out.
  const Vec3 p = character->transform().position();
  EXPECT_GT(p.x, -1.0f);
  EXPECT_LT(p.x, -0.7f);
  EXPECT_NEAR(p.z, 0.0f, 0.05f);
  EXPECT_GT(character->transform().up().y, 0.999f);
  EXPECT_EQ(characterLog->CollisionsWith("Tree"), 1);
  EXPECT_EQ(treeLog->CollisionsWith("Character"), 1);
  ASSERT_FALSE(treeLog->details.empty());
  EXPECT_EQ(treeLog->details.back().gameObject, character);
  EXPECT_EQ(treeLog->details.back().rigidbody, character->GetComponent<Rigidbody>());
}

INSTANTIATE_TEST_SUITE_P(Speeds, WalkIntoTree,
                         // NOTE: pushed on by its transform for long, a body that stands
                         // dead centre on the trunk slides round it at last, as any pushed body.
                         testing::Values(WalkCase{"RivalPace", 1.2f, true, 4.0f},
                                         WalkCase{"FastByVelocity", 6.0f, true, 4.0f},
                                         WalkCase{"PlayerMovedByTransform", 6.0f, false, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, TwoCharactersBumpingBothHearOfIt) {
  Ground();
  GameObject* a = Character(scene, "A", {-2.0f, 0.9f, 0.0f});
  GameObject* b = Character(scene, "B", {2.0f, 0.9f, 0.0f});
  a->AddComponent<Walker>()->speed = 2.0f;
  auto* walkerB = b->AddComponent<Walker>();
  walkerB->direction = {-1.0f, 0.0f, 0.0f};
  walkerB->speed = 2.0f;
  auto* logA = a->AddComponent<ContactLog>();
  auto* logB = b->AddComponent<ContactLog>();

  Run(2.0f);

  EXPECT_EQ(logA->CollisionsWith("B"), 1);
  EXPECT_EQ(logB->CollisionsWith("A"), 1);
}

// A sphere moved by code through a gate-like trigger volume, out, and back in.
TEST_F(ContactTest, TriggerFiresOnEntryAndAgainOnlyAfterLeaving) {
  GameObject* gate = Box("Gate", {0.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 0.5f});
  gate->GetComponent<BoxCollider>()->isTrigger = true;
  auto* gateLog = gate->AddComponent<ContactLog>();
  GameObject* runner = scene.CreateGameObject("Runner");
  runner->transform().SetPosition({0.0f, 1.0f, -3.0f});
  runner->AddComponent<SphereCollider>()->radius = 0.4f;
  runner->AddComponent<Rigidbody>()->SetKinematic(true);
  auto* runnerLog = runner->AddComponent<ContactLog>();

  const auto moveTo = [&](float z) {
    for (int i = 0; i < 30; ++i) {
      const Vec3 p = runner->transform().position();
      runner->transform().SetPosition({p.x, p.y, p.z + (z - p.z) / static_cast<float>(30 - i)});
      scene.RunFrame(1.0f / 60.0f);
    }
  };
  moveTo(0.0f);  // into the volume
  Run(0.5f);     // staying inside
  EXPECT_EQ(gateLog->TriggersWith("Runner"), 1);
  EXPECT_EQ(runnerLog->TriggersWith("Gate"), 1);
  EXPECT_TRUE(gateLog->collisions.empty());

  moveTo(3.0f);  // through and out
  moveTo(0.1f);  // back in
  EXPECT_EQ(gateLog->TriggersWith("Runner"), 2);
  EXPECT_EQ(runnerLog->TriggersWith("Gate"), 2);
}

// Which pairs raise events, as in the common engines: collisions need a dynamic body, triggers a
// Rigidbody on one side; static colliders never meet.
struct PairCase {
  const char* name;
  const char* mover;  // "dynamic", "kinematic" or "static"
  bool moverTrigger;
  bool expectCollision;
  bool expectTrigger;
};

class PairRules : public PhysicsTest, public testing::WithParamInterface<PairCase> {};

TEST_P(PairRules, EventsNeedTheRightBodies) {
  const PairCase& c = GetParam();
  GameObject* block = Box("Block", {0.0f, 0.0f, 0.0f}, Vec3(1.0f));
  auto* blockLog = block->AddComponent<ContactLog>();
  GameObject* mover = Box("Mover", {0.0f, 3.0f, 0.0f}, Vec3(0.5f));
  mover->GetComponent<BoxCollider>()->isTrigger = c.moverTrigger;
  if (std::string(c.mover) != "static") {
    auto* body = mover->AddComponent<Rigidbody>();
    body->isKinematic = std::string(c.mover) == "kinematic";
  }
  for (int i = 0; i < 60; ++i) {
    // Moved into the block by code unless gravity does it.
    if (std::string(c.mover) != "dynamic" || c.moverTrigger) {
      mover->transform().Translate({0.0f, -0.05f, 0.0f});
    }
    scene.RunFrame(1.0f / 60.0f);
  }
  EXPECT_EQ(blockLog->CollisionsWith("Mover"), c.expectCollision ? 1 : 0);
  EXPECT_EQ(blockLog->TriggersWith("Mover"), c.expectTrigger ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, PairRules,
    testing::Values(PairCase{"DynamicOnStatic", "dynamic", false, true, false},
                    PairCase{"KinematicIntoStatic", "kinematic", false, false, false},
                    PairCase{"StaticIntoStatic", "static", false, false, false},
                    PairCase{"KinematicTriggerIntoStatic", "kinematic", true, false, true},
                    PairCase{"StaticTriggerOverStatic", "static", true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, IgnoredLayersPassThroughWithoutEvents) {
  GameObject* ground = Ground();
  ground->layer = 7;
  auto* groundLog = ground->AddComponent<ContactLog>();
  GameObject* piece = Piece("Piece", {0.0f, 0.5f, 0.0f}, {-90.0f, 0.0f, 0.0f});
  piece->layer = 6;
  Physics::IgnoreLayerCollision(6, 7);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(7, 6));

  Run(1.0f);

  EXPECT_LT(piece->transform().position().y, -1.0f);
  EXPECT_TRUE(groundLog->collisions.empty());
}

TEST_F(ContactTest, DisabledColliderTakesPartInNothing) {
  Ground();
  GameObject* piece = Piece("Piece", {0.0f, 0.5f, 0.0f}, {-90.0f, 0.0f, 0.0f});
  auto* log = piece->AddComponent<ContactLog>();
  piece->GetComponent<BoxCollider>()->SetEnabled(false);

  Run(0.5f);
  EXPECT_TRUE(log->collisions.empty());

  // Back on, it is a body again where its transform is (a Rigidbody alone does not move).
  piece->GetComponent<BoxCollider>()->SetEnabled(true);
  Run(1.0f);
  EXPECT_NEAR(piece->transform().position().y, 0.08f, 0.02f);
  EXPECT_EQ(log->CollisionsWith("Ground"), 1);
}

// A piece is picked up and dropped as the game does it: collider off and body kinematic, moved
// while off, then collider on and body dynamic again. Each time it is found nowhere while off and
// is a whole body again where it was put, however it was left (asleep on the ground here).
TEST_F(ContactTest, ColliderSwitchedOffAndOnAgainIsFoundAndCollidesWhereItIsPut) {
  Ground();
  GameObject* piece = Piece("Piece", {0.0f, 0.3f, 0.0f}, {0.0f, 0.0f, 0.0f});
  auto* log = piece->AddComponent<ContactLog>();
  auto* collider = piece->GetComponent<BoxCollider>();
  auto* body = piece->GetComponent<Rigidbody>();
  std::vector<Collider*> found;
  RaycastHit hit;
  const Vec3 down{0.0f, -1.0f, 0.0f};
  const Vec3 above{0.0f, 4.0f, 0.0f};
  const int all = ~0;

  for (int round = 1; round <= 3; ++round) {
    Run(1.5f);  // lands and falls asleep
    ASSERT_NEAR(piece->transform().position().y, 0.08f, 0.02f) << "round " << round;
    ASSERT_TRUE(body->IsSleeping()) << "round " << round;
    ASSERT_EQ(log->CollisionsWith("Ground"), round);
    const Vec3 rest = piece->transform().position();

    collider->SetEnabled(false);
    body->SetKinematic(true);
    const Vec3 held{2.0f * static_cast<float>(round), 1.0f, 0.0f};
    piece->transform().SetPosition(held);
    Run(0.2f);
    EXPECT_EQ(Physics::OverlapSphere(rest, 0.05f, all, found), 0) << "round " << round;
    EXPECT_EQ(Physics::OverlapSphere(held, 0.3f, all, found), 0) << "round " << round;
    EXPECT_TRUE(
        Physics::Raycast({held + above, down}, 10.0f, scene.layers().GetMask("Default"), hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Ground") << "round " << round;
    EXPECT_FLOAT_EQ(piece->transform().position().y, held.y);

    // Dropped from where it is held; the pose it had on the ground is gone.
    collider->SetEnabled(true);
    body->SetKinematic(false);
    ASSERT_EQ(Physics::OverlapSphere(held, 0.3f, all, found), 1) << "round " << round;
    EXPECT_EQ(found[0], collider);
    ASSERT_TRUE(
        Physics::Raycast({held + above, down}, 10.0f, scene.layers().GetMask("Default"), hit));
    EXPECT_EQ(hit.collider, collider) << "round " << round;
    EXPECT_NEAR(hit.point.y, held.y + 0.08f, 0.01f);
    Run(0.3f);
    EXPECT_LT(piece->transform().position().y, held.y - 0.2f) << "round " << round;
    EXPECT_NEAR(piece->transform().position().x, held.x, 0.05f) << "round " << round;
  }
}

// What a callback does to either side must be safe and must not reach a gone object.
enum class Action { DestroySelf, DestroyOther, DeactivateSelf, DeactivateOther, DisableOther };

class Reactor : public Component {
 public:
  Action action = Action::DestroySelf;
  int* calls = nullptr;  // outlives the component

  void OnCollisionEnter(const Collision& c) override {
    ++*calls;
    GameObject& other = *c.gameObject;
    switch (action) {
      case Action::DestroySelf:
        scene().Destroy(&gameObject());
        break;
      case Action::DestroyOther:
        scene().Destroy(&other);
        break;
      case Action::DeactivateSelf:
        gameObject().SetActive(false);
        break;
      case Action::DeactivateOther:
        other.SetActive(false);
        break;
      case Action::DisableOther:
        c.collider->SetEnabled(false);
        break;
    }
  }
};

std::string ActionName(const testing::TestParamInfo<Action>& info) {
  static const char* const kNames[] = {"DestroySelf", "DestroyOther", "DeactivateSelf",
                                       "DeactivateOther", "DisableOther"};
  return kNames[static_cast<int>(info.param)];
}

class CallbackSafety : public PhysicsTest, public testing::WithParamInterface<Action> {};

TEST_P(CallbackSafety, ActingOnEitherSideInsideTheCallbackIsSafe) {
  GameObject* ground = Ground();
  auto* groundLog = ground->AddComponent<ContactLog>();
  GameObject* piece = Piece("Piece", {0.0f, 0.3f, 0.0f}, {-90.0f, 10.0f, 20.0f});
  int calls = 0;
  auto* reactor = piece->AddComponent<Reactor>();
  reactor->action = GetParam();
  reactor->calls = &calls;
  // A second listener after the reactor on the same object.
  auto* pieceLog = piece->AddComponent<ContactLog>();
  const Ref<GameObject> pieceRef(piece);
  const Ref<GameObject> groundRef(ground);

  Run(1.5f);

  EXPECT_EQ(calls, 1);
  // The listener after the reactor hears nothing: one side was gone by then, and stays gone.
  if (pieceRef) {
    EXPECT_TRUE(pieceLog->collisions.empty());
  }
  switch (GetParam()) {
    case Action::DestroySelf:
      EXPECT_FALSE(pieceRef);
      break;
    case Action::DestroyOther:
      EXPECT_FALSE(groundRef);
      break;
    case Action::DeactivateSelf:
      EXPECT_FALSE(piece->activeSelf());
      break;
    case Action::DeactivateOther:
    case Action::DisableOther:
      // The ground is gone from the physics: the piece falls through it.
      EXPECT_LT(piece->transform().position().y, -1.0f);
      break;
  }
  if (groundRef) {
    EXPECT_LE(groundLog->CollisionsWith("Piece"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Actions, CallbackSafety,
                         testing::Values(Action::DestroySelf, Action::DestroyOther,
                                         Action::DeactivateSelf, Action::DeactivateOther,
                                         Action::DisableOther),
                         ActionName);

}  // namespace
}  // namespace sw::test
