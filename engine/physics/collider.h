#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace sw {

class PhysicsBody;
class PhysicsWorld;
class Rigidbody;

// The shape a collider asks the physics world for, in the collider's own frame before scaling.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Cylinder };
  Kind kind = Kind::Box;
  Vec3 size{1.0f};    // box: edge lengths; sphere: x = radius; capsule, cylinder: x = radius,
                      // y = height (end to end)
  int direction = 1;  // capsule and cylinder axis: 0 = x, 1 = y, 2 = z
  bool operator==(const ColliderShape&) const = default;
};

// The base of the box, sphere, capsule and cylinder colliders. A collider takes part in physics
// while it is enabled on an active object: it joins the scene's PhysicsWorld in OnEnable and
// leaves it in OnDisable. With a Rigidbody on its object it is that body's shape (dynamic or
// kinematic); without one it is static, and moving its transform moves it. Its shape follows the
// transform's lossy scale; `center` is an offset in the object's frame.
class Collider : public Component {
 public:
  Collider() = default;
  Collider(const Collider& other);
  ~Collider() override;

  Vec3 center{0.0f};
  bool isTrigger = false;

  // The Rigidbody that moves this collider: on its object, else on the nearest ancestor.
  Rigidbody* attachedRigidbody() const;

  virtual ColliderShape shape() const = 0;

  void OnEnable() override;
  void OnDisable() override;

  // The world's record of this collider while it takes part; nullptr otherwise.
  PhysicsBody* body() const { return _body.get(); }

 private:
  friend class PhysicsWorld;

 public:
  struct BodyDeleter {
    void operator()(PhysicsBody* body) const;
  };

 private:
  std::unique_ptr<PhysicsBody, BodyDeleter> _body;  // kept while the collider lives
};

}  // namespace sw
