#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/cylinder_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace sw::test {

// Records the contact events its object receives, by the other object's name.
class ContactLog : public Component {
 public:
  std::vector<std::string> collisions;
  std::vector<std::string> triggers;
  std::vector<Collision> details;

  void OnCollisionEnter(const Collision& c) override {
    collisions.push_back(c.gameObject->name);
    details.push_back(c);
  }
  void OnTriggerEnter(Collider& other) override { triggers.push_back(other.gameObject().name); }

  int CollisionsWith(const std::string& name) const {
    return static_cast<int>(std::count(collisions.begin(), collisions.end(), name));
  }
  int TriggersWith(const std::string& name) const {
    return static_cast<int>(std::count(triggers.begin(), triggers.end(), name));
  }
};

// A scene with a ground box whose top is at y = 0, and helpers to place bodies on it.
class PhysicsTest : public testing::Test {
 protected:
  // The layers of a small level, named in the test's scene.
  void SetUp() override {
    Time::Reset();
    for (const auto& [layer, name] :
         {std::pair{3, "Character"}, {6, "Wood"}, {7, "Tree"}, {8, "Tower"}, {10, "Target"}}) {
      scene.layers().SetName(layer, name);
    }
  }
  void TearDown() override { Physics::ResetLayerCollisions(); }

  GameObject* Ground(float halfSize = 20.0f) {
    GameObject* ground = scene.CreateGameObject("Ground");
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<BoxCollider>()->size = {2.0f * halfSize, 1.0f, 2.0f * halfSize};
    return ground;
  }

  // A box that is static unless given a mass.
  GameObject* Box(const std::string& name, const Vec3& position, const Vec3& size,
                  float mass = 0.0f) {
    GameObject* box = scene.CreateGameObject(name);
    box->transform().SetPosition(position);
    box->AddComponent<BoxCollider>()->size = size;
    if (mass > 0.0f) {
      box->AddComponent<Rigidbody>()->mass = mass;
    }
    return box;
  }

  // A wood piece as the game throws them: 0.5 x 0.16 x 0.16, 0.2 kg.
  GameObject* Piece(const std::string& name, const Vec3& position, const Vec3& euler) {
    GameObject* piece = Box(name, position, {0.5f, 0.16f, 0.16f}, 0.2f);
    piece->transform().SetEulerAngles(euler);
    return piece;
  }

  void Run(float seconds) {
    const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < frames; ++i) {
      scene.RunFrame(1.0f / 60.0f);
    }
  }

  std::vector<std::string> Names(const std::vector<Collider*>& colliders) const {
    std::vector<std::string> names;
    for (const Collider* c : colliders) {
      names.push_back(c->gameObject().name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  Scene scene;
};

}  // namespace sw::test
