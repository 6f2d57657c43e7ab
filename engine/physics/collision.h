#pragma once

#include <vector>

#include "engine/math/math.h"

namespace sw {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// One point where two colliders touch, as seen by the object that receives the event: the normal
// points away from the other collider, towards this one.
struct ContactPoint {
  Vec3 point{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  float separation = 0.0f;  // negative while the two overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter hands to the components of one of the two objects: everything names the
// other side. Valid for the duration of the call only.
struct Collision {
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the other side's body, nullptr when it is static
  Vec3 relativeVelocity{0.0f};     // the other's velocity minus this one's, at the step
  std::vector<ContactPoint> contacts;
};

}  // namespace sw
