#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace sw {

class PhysicsBody;

// Makes the collider on its object a moving body. Dynamic by default: gravity, collisions and
// velocity move it, and after each physics step its pose is written back to the transform.
// Kinematic: it follows its transform (set by code or by a tween), pushes dynamic bodies and is
// not pushed. The editor-set fields may be changed at any time; the change applies before the
// next physics step (SetKinematic applies it at once).
class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  // Rotation locks: freezeRotation locks every axis (characters stay upright).
  bool freezeRotation = false;
  bool freezeRotationX = false;
  bool freezeRotationY = false;
  bool freezeRotationZ = false;

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(const Vec3& w);
  void SetKinematic(bool kinematic);
  // An impulse (mass times velocity change) through the centre of mass.
  void AddImpulse(const Vec3& impulse);

  bool IsSleeping() const;
  // Enabled on an active object and not being destroyed: colliders may carry it.
  bool present() const { return !_gone && isActiveAndEnabled(); }
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsBody;
  // The body that carries this Rigidbody; a copy starts without one.
  struct Link {
    PhysicsBody* body = nullptr;
    Link() = default;
    Link(const Link&) {}
    Link& operator=(const Link&) { return *this; }
  };

  PhysicsBody* body() const { return _link.body; }

  // Rebuilds the bodies of the colliders it moves, on its object and below.
  void RebuildColliders();

  Link _link;
  bool _gone = false;
  // Kept while no collider carries the body, handed over when one does.
  Vec3 _velocity{0.0f};
  Vec3 _angularVelocity{0.0f};
};

}  // namespace sw
