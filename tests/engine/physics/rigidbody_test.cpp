#include "engine/physics/rigidbody.h"

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace sw::test {
namespace {

using BodyTest = PhysicsTest;

TEST_F(BodyTest, PieceDroppedFromLowHeightComesToRestOnTheGround) {
  Ground();
  GameObject* piece = Piece("Piece", {0.3f, 0.3f, -0.2f}, {-90.0f, 37.0f, 61.0f});
  auto* log = piece->AddComponent<ContactLog>();
  auto* body = piece->GetComponent<Rigidbody>();

  Run(3.0f);

  // Lying on one of its long faces: the centre sits half a thickness above the ground.
  EXPECT_NEAR(piece->transform().position().y, 0.08f, 0.02f);
  EXPECT_LT(glm::length(body->velocity()), 0.01f);
  EXPECT_TRUE(body->IsSleeping());
  ASSERT_GE(log->CollisionsWith("Ground"), 1);
  const Collision& first = log->details.front();
  EXPECT_EQ(first.collider->gameObject().name, "Ground");
  ASSERT_FALSE(first.contacts.empty());
  EXPECT_GT(first.contacts[0].normal.y, 0.9f);  // away from the ground, towards the piece
}

TEST_F(BodyTest, KinematicFlagStopsGravityUntilCleared) {
  Ground();
  GameObject* box = Box("Box", {0.0f, 2.0f, 0.0f}, Vec3(0.5f), 1.0f);
  auto* body = box->GetComponent<Rigidbody>();
  body->SetKinematic(true);

  Run(1.0f);
  EXPECT_FLOAT_EQ(box->transform().position().y, 2.0f);

  // A plain field write applies before the next step, as the editor-set value would.
  body->isKinematic = false;
  Run(0.3f);
  EXPECT_LT(box->transform().position().y, 1.8f);
  EXPECT_LT(body->velocity().y, -1.0f);
}

TEST_F(BodyTest, GravityFlagAndVelocityDriveADynamicBody) {
  GameObject* box = Box("Box", {0.0f, 5.0f, 0.0f}, Vec3(0.5f), 1.0f);
  auto* body = box->GetComponent<Rigidbody>();
  body->useGravity = false;
  body->SetVelocity({2.0f, 0.0f, 0.0f});

  Run(1.0f);

  EXPECT_NEAR(box->transform().position().x, 2.0f, 0.05f);
  EXPECT_NEAR(box->transform().position().y, 5.0f, 1e-3f);
}

// The transform is the truth between steps: a move by code, or of a parent, moves the body.
TEST_F(BodyTest, TransformMovedByCodeMovesTheBody) {
  Ground();
  GameObject* holder = scene.CreateGameObject("Holder");
  GameObject* wall = Box("Wall", {0.0f, 1.0f, 0.0f}, {0.2f, 2.0f, 4.0f});
  wall->SetParent(holder);
  GameObject* falling = Box("Falling", {9.0f, 1.0f, 0.0f}, Vec3(0.5f), 1.0f);
  std::vector<Collider*> found;

  Run(0.1f);
  holder->transform().SetPosition({5.0f, 0.0f, 0.0f});  // the parent carries the static wall
  Run(0.1f);
  EXPECT_EQ(Physics::OverlapSphere({0.0f, 1.0f, 0.0f}, 0.05f, LayerMask::kAll, found), 0);
  EXPECT_EQ(Physics::OverlapSphere({5.0f, 1.0f, 0.0f}, 0.05f, LayerMask::kAll, found), 1);

  // A dynamic body set somewhere else by code goes on from there.
  falling->transform().SetPosition({-5.0f, 3.0f, 0.0f});
  Run(0.05f);
  EXPECT_NEAR(falling->transform().position().x, -5.0f, 1e-3f);
  EXPECT_LT(falling->transform().position().y, 3.0f);
  EXPECT_GT(falling->transform().position().y, 2.5f);
}

TEST_F(BodyTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
  Ground();
  GameObject* pusher = Box("Pusher", {-1.0f, 0.5f, 0.0f}, Vec3(1.0f), 1.0f);
  pusher->GetComponent<Rigidbody>()->SetKinematic(true);
  GameObject* crate = Box("Crate", {0.6f, 0.25f, 0.0f}, Vec3(0.5f), 0.5f);
  Run(0.5f);
  ASSERT_NEAR(crate->transform().position().x, 0.6f, 0.01f);

  for (int i = 0; i < 60; ++i) {
    pusher->transform().Translate({0.02f, 0.0f, 0.0f});
    scene.RunFrame(1.0f / 60.0f);
  }

  EXPECT_NEAR(pusher->transform().position().x, 0.2f, 1e-4f);
  EXPECT_GT(crate->transform().position().x, 0.9f);
}

TEST_F(BodyTest, ScaleOfTheTransformScalesTheShape) {
  Ground();
  GameObject* parent = scene.CreateGameObject("Parent");
  GameObject* box = Box("Box", {0.0f, 1.5f, 0.0f}, Vec3(1.0f), 1.0f);
  box->SetParent(parent);
  parent->transform().SetLocalScale(Vec3(2.0f));

  Run(2.0f);

  // A unit box under a scale of 2 rests with its centre 1 above the ground.
  EXPECT_NEAR(box->transform().position().y, 1.0f, 0.03f);
}

TEST_F(BodyTest, RigidbodyAddedOrRemovedInPlayTurnsAColliderDynamicOrStatic) {
  Ground();
  GameObject* box = Box("Box", {0.0f, 3.0f, 0.0f}, Vec3(0.5f));
  Run(0.5f);
  EXPECT_FLOAT_EQ(box->transform().position().y, 3.0f);

  auto* body = box->AddComponent<Rigidbody>();
  Run(0.5f);
  EXPECT_LT(box->transform().position().y, 2.0f);
  EXPECT_LT(body->velocity().y, -1.0f);

  scene.Destroy(body);
  Run(0.05f);
  const float y = box->transform().position().y;
  Run(0.5f);
  EXPECT_FLOAT_EQ(box->transform().position().y, y);
}

TEST_F(BodyTest, FrozenRotationKeepsABodyUpright) {
  Ground();
  GameObject* character = scene.CreateGameObject("Character");
  character->transform().SetPosition({0.0f, 0.9f, 0.0f});
  character->AddComponent<CapsuleCollider>()->height = 1.8f;
  auto* body = character->AddComponent<Rigidbody>();
  body->freezeRotation = true;
  Box("Step", {0.6f, 0.1f, 0.0f}, {0.4f, 0.2f, 2.0f});

  for (int i = 0; i < 60; ++i) {
    body->SetVelocity({3.0f, body->velocity().y, 0.0f});
    scene.RunFrame(1.0f / 60.0f);
  }

  const Vec3 up = character->transform().up();
  EXPECT_GT(up.y, 0.999f);
}

}  // namespace
}  // namespace sw::test
