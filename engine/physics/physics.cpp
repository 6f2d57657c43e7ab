/*
 * Forwards static physics queries to the running scene's PhysicsWorld, and keeps the gravity value
 * and layer matrix outside any scene. Without a running scene or a world in it, queries report
 * nothing found.
 */
#include "engine/physics/physics.h"

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace sw {
namespace {

Vec3 gGravity{0.0f, -9.81f, 0.0f};

PhysicsWorld* CurrentWorld() {
  Scene* scene = Scene::Running();
  return scene != nullptr ? scene->FindSystem<PhysicsWorld>() : nullptr;
}

}  // namespace

Rigidbody* RaycastHit::rigidbody() const {
  return collider != nullptr ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
  return collider != nullptr ? &collider->transform() : nullptr;
}

int Physics::OverlapSphere(const Vec3& center, float radius, int layerMask,
                           std::vector<Collider*>& results) {
  // Cleared before the world is looked up, so a missing world leaves no stale colliders in the
  // list.
  results.clear();
  PhysicsWorld* world = CurrentWorld();
  return world != nullptr ? world->OverlapSphere(center, radius, layerMask, results) : 0;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit) {
  PhysicsWorld* world = CurrentWorld();
  // Without a world, `hit` is left as the caller passed it.
  return world != nullptr && world->Raycast(ray, maxDistance, layerMask, hit);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  // Guards both the array index and the shift, which is undefined for 32 or more.
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
    return;
  }
  const unsigned bitA = 1u << layerA;
  const unsigned bitB = 1u << layerB;
  if (ignore) {
    // Both rows change to keep the matrix symmetric: ignoring 3 and 7 clears bit 7 of row 3 and
    // bit 3 of row 7.
    _collisionMasks[layerA] &= ~bitB;
    _collisionMasks[layerB] &= ~bitA;
  } else {
    _collisionMasks[layerA] |= bitB;
    _collisionMasks[layerB] |= bitA;
  }
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  return !LayersCollide(layerA, layerB);
}

void Physics::ResetLayerCollisions() {
  for (unsigned& mask : _collisionMasks) {
    mask = ~0u;
  }
}

Vec3 Physics::gravity() {
  return gGravity;
}

void Physics::SetGravity(const Vec3& g) {
  gGravity = g;
}

}  // namespace sw
