#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace sw {

class PhysicsWorld;

// The Bullet side of one collider: its shape and body, and what of the collider, its Rigidbody
// and its transform was last handed to Bullet, so that each step passes on only what changed.
// Made by the collider's first enable and kept until the collider goes, in the world or out: a
// collider switched off keeps its Bullet shape, body and broadphase entry out of the world's
// simulation, ready to go back in.
class PhysicsBody final : public TransformObserver {
 public:
  // Static: no Rigidbody. Kinematic: follows its transform (a kinematic Rigidbody, or a collider
  // that moves with the Rigidbody of an ancestor). Dynamic: moved by the simulation.
  enum class Kind { Static, Kinematic, Dynamic };

  // Where the body is. Live: simulated and walked each step. Resting: a dynamic body at rest,
  // out of the simulation with its broadphase entry kept, until a move, a push or an awake body
  // coming near wakes it. Parked: its collider is switched off; the broadphase entry waits,
  // meeting nothing, for the collider to come back.
  enum class State { Out, Live, Resting, Parked };

  explicit PhysicsBody(Collider& collider);
  ~PhysicsBody();
  PhysicsBody(const PhysicsBody&) = delete;
  PhysicsBody& operator=(const PhysicsBody&) = delete;

  Collider& collider() const { return *_collider; }
  Rigidbody* rigidbody() const { return _rigidbody.Get(); }
  Kind kind() const { return _kind; }
  bool isTrigger() const { return _trigger; }
  btRigidBody& bullet() const { return *_body; }
  btConvexShape& bulletShape() const { return *_shape; }
  int layer() const { return _collider->gameObject().layer; }
  // The layer as the last step's start saw it, for the contacts of the step.
  int stepLayer() const { return _stepLayer; }
  void ReadLayer() { _stepLayer = layer(); }

  // Builds shape and body from the collider, its Rigidbody and its transform's pose, in the
  // memory of the ones built before.
  void Build(const Vec3& gravity);
  // The kind the collider would get now, with the Rigidbody it would carry.
  Kind WantedKind(Rigidbody*& owner) const;
  // Lets the Rigidbody go (its velocity is kept on it) before the body leaves the world.
  void Release();
  // Before a step: passes on moved transforms and changed settings. Returns true when the body
  // must be taken out of the world and put back (its kind changed).
  bool Sync(btDiscreteDynamicsWorld& world, const Vec3& gravity);
  // After a step: an awake dynamic body moves its transform.
  void WriteBack();
  // Whether the Rigidbody's editor-set fields differ from what Bullet has.
  bool SettingsChanged() const;
  // Wakes the body (out of rest first); what a push, a new velocity or WakeUp does.
  void Activate();
  // Whether the transform is within rounding of where the body was last put: such a move places
  // the body without waking it.
  bool MovedSlightly() const;
  // Can go back into the world that parked it as it is: the same shape as when it was built.
  bool CanRebuildInPlace() const;
  Transform& transform() const { return *_transform; }

  void OnTransformChanged(Transform& transform) override;

  // Membership in a world (live or resting), or the world that keeps it parked.
  PhysicsWorld* world = nullptr;
  PhysicsWorld* parkedIn = nullptr;
  State state = State::Out;
  int index = -1;  // in the world's list of its state
  // The world's own marks, set while the body is in one of its lists for the step.
  bool moved = false;
  bool wakeQueued = false;
  bool thawed = false;
  bool leaving = false;
  // The broadphase ids of the bodies it touched when it came to rest: contacts with them that
  // are found again when it wakes are not new.
  std::vector<int> restingWith;

 private:
  // The Rigidbody's editor-set fields as they were handed to Bullet.
  struct Settings {
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freeze[4] = {false, false, false, false};  // all, x, y, z
    bool operator==(const Settings&) const = default;
  };

  Settings ReadSettings() const;
  void MakeShape();
  void ApplyScale(const Vec3& lossyScale);
  void ApplySettings(const Settings& settings, const Vec3& gravity);
  void ApplyTrigger();
  btTransform BodyPose(const Mat4& objectToWorld) const;

  Collider* _collider = nullptr;
  Transform* _transform = nullptr;
  // The Rigidbody carried; one that goes rebuilds its colliders, so the pointer stays good while
  // the body is in a world. The handle is for callers outside the step.
  Rigidbody* _owner = nullptr;
  Ref<Rigidbody> _rigidbody;
  Kind _kind = Kind::Static;
  int _stepLayer = 0;
  bool _trigger = false;
  ColliderShape _shapeDesc;
  Vec3 _center{0.0f};
  Vec3 _scale{1.0f};
  Settings _settings;
  Mat4 _synced{0.0f};  // the transform's matrix when the body last matched it
  // The shape and the Bullet body live inside this object, made and remade in place: a body costs
  // one allocation, and none when it is made in the memory of one that went.
  static constexpr size_t kShapeBytes =
      std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape),
                sizeof(btCapsuleShapeX), sizeof(btCapsuleShapeZ), sizeof(btCylinderShape),
                sizeof(btCylinderShapeX), sizeof(btCylinderShapeZ)});
  alignas(16) std::byte _shapeStorage[kShapeBytes];
  alignas(btRigidBody) std::byte _bodyStorage[sizeof(btRigidBody)];
  btConvexInternalShape* _shape = nullptr;
  btRigidBody* _body = nullptr;
};

}  // namespace sw
