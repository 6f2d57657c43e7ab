#pragma once

#include <vector>

#include "engine/core/layer_mask.h"
#include "engine/math/math.h"
#include "engine/math/ray.h"

namespace sw {

class Collider;
class Rigidbody;
class Transform;

// What a ray hit first.
struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody() const;
  Transform* transform() const;
};

// Scene-wide physics: queries on the current scene's world and the layer collision matrix.
// Queries see every enabled collider on an active object (triggers included) whose layer is in
// `layerMask`, at the pose of the last physics step or of its creation.
class Physics {
 public:
  // Fills `results` (cleared first; reuse it so that warm calls never allocate) with the
  // colliders that overlap the sphere, and returns how many.
  static int OverlapSphere(const Vec3& center, float radius, int layerMask,
                           std::vector<Collider*>& results);
  // The nearest hit along the ray within `maxDistance`.
  static bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit);

  // The collision matrix: colliders on two ignored layers pass through each other and raise no
  // events. Every pair collides by default; the matrix is shared by all scenes.
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  static bool LayersCollide(int layerA, int layerB) {
    return (_collisionMasks[layerA & 31] >> (layerB & 31) & 1u) != 0;
  }
  // Every pair collides again.
  static void ResetLayerCollisions();

  static Vec3 gravity();
  static void SetGravity(const Vec3& g);

 private:
  static inline unsigned _collisionMasks[32] = {
      ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
      ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
};

}  // namespace sw
