/*
 * Moves a game object by passing calls to the Bullet body that carries it, reached through body().
 * While there is no such body, velocities are read from and kept in the component itself. Once
 * there is one, velocity and impulse changes reach it only if it is Dynamic. Enabling, disabling
 * or destroying the component may change the body kind or owner its colliders need, so those paths
 * go through RebuildColliders.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/game_object.h"
#include "engine/fields/component_fields.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"

namespace sw {
namespace {

// Runs during static initialisation, so no explicit call has to register the names.
const bool kRegistered = [] {
  Fields<Rigidbody>("Rigidbody")
      .Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("freezeRotation", &Rigidbody::freezeRotation)
      .Field("freezeRotationX", &Rigidbody::freezeRotationX)
      .Field("freezeRotationY", &Rigidbody::freezeRotationY)
      .Field("freezeRotationZ", &Rigidbody::freezeRotationZ);
  return true;
}();

btVector3 ToBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
Vec3 ToVec3(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}

}  // namespace

Vec3 Rigidbody::velocity() const {
  const PhysicsBody* b = body();
  return b != nullptr ? ToVec3(b->bullet().getLinearVelocity()) : _velocity;
}

void Rigidbody::SetVelocity(const Vec3& v) {
  PhysicsBody* b = body();
  if (b == nullptr) {
    _velocity = v;
  } else if (b->kind() == PhysicsBody::Kind::Dynamic) {
    b->bullet().setLinearVelocity(ToBt(v));
    // A zero velocity is set without waking the body, so stopping a sleeping one leaves it asleep.
    if (glm::dot(v, v) > 0.0f) {
      b->Activate();
    }
  }
}

Vec3 Rigidbody::angularVelocity() const {
  const PhysicsBody* b = body();
  return b != nullptr ? ToVec3(b->bullet().getAngularVelocity()) : _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  PhysicsBody* b = body();
  if (b == nullptr) {
    _angularVelocity = w;
  } else if (b->kind() == PhysicsBody::Kind::Dynamic) {
    b->bullet().setAngularVelocity(ToBt(w));
    // Wakes the body even for a zero spin, unlike SetVelocity.
    b->Activate();
  }
}

void Rigidbody::SetKinematic(bool kinematic) {
  isKinematic = kinematic;
  if (PhysicsBody* b = body(); b != nullptr && b->world != nullptr) {
    b->world->Refresh(*b);
  }
}

void Rigidbody::AddImpulse(const Vec3& impulse) {
  PhysicsBody* b = body();
  if (b != nullptr && b->kind() == PhysicsBody::Kind::Dynamic) {
    b->bullet().applyCentralImpulse(ToBt(impulse));
    b->Activate();
  } else if (b == nullptr && mass > 0.0f) {
    // Without a body the impulse becomes a velocity change: 6 along x on mass 2 adds 3. The mass
    // test keeps zero out of the division.
    _velocity += impulse / mass;
  }
}

bool Rigidbody::IsSleeping() const {
  const PhysicsBody* b = body();
  // Without a Dynamic body the answer is false.
  return b != nullptr && b->kind() == PhysicsBody::Kind::Dynamic && !b->bullet().isActive();
}

void Rigidbody::WakeUp() {
  if (PhysicsBody* b = body(); b != nullptr && b->kind() == PhysicsBody::Kind::Dynamic) {
    b->Activate();
  }
}

void Rigidbody::RebuildColliders() {
  gameObject().VisitComponents(false, [](Component& c) {
    auto* collider = dynamic_cast<Collider*>(&c);
    if (collider == nullptr || collider->body() == nullptr || collider->body()->world == nullptr) {
      return true;
    }
    PhysicsBody& b = *collider->body();
    Rigidbody* owner = nullptr;
    const PhysicsBody::Kind wanted = b.WantedKind(owner);
    // Colliders whose kind and owner already match keep their body; only a difference costs a
    // rebuild.
    if (wanted != b.kind() || owner != b.rigidbody()) {
      b.world->Rebuild(*collider);
    }
    return true;
  });
}

// Colliders that were already in the world take this body on.
void Rigidbody::OnEnable() {
  RebuildColliders();
}

void Rigidbody::OnDisable() {
  // Deactivation takes the colliders out anyway; a disabled body leaves them static.
  if (gameObject().activeInHierarchy() && !enabled()) {
    RebuildColliders();
  }
}

void Rigidbody::OnDestroy() {
  // Set before the rebuild, so that present() is already false while the colliders are looked at
  // again.
  _gone = true;
  if (gameObject().activeInHierarchy() && !gameObject().IsDestroyed()) {
    RebuildColliders();
  }
}

}  // namespace sw
