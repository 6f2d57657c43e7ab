#include "engine/physics/collider.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace sw {

// A copy has the values of the original and no body of its own yet.
Collider::Collider(const Collider& other)
    : Component(other), center(other.center), isTrigger(other.isTrigger) {}

void Collider::BodyDeleter::operator()(PhysicsBody* body) const {
  delete body;
}

// The world the body is in (or parked in) keeps its memory.
Collider::~Collider() {
  if (_body == nullptr) {
    return;
  }
  PhysicsWorld* world = _body->world != nullptr ? _body->world : _body->parkedIn;
  if (world != nullptr) {
    world->Discard(*this);
    world->Recycle(_body);
  }
}

Rigidbody* Collider::attachedRigidbody() const {
  for (const GameObject* o = &gameObject(); o != nullptr; o = o->parent()) {
    if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb != nullptr && rb->present()) {
      return rb;
    }
  }
  return nullptr;
}

void Collider::OnEnable() {
  scene().System<PhysicsWorld>().Add(*this);
}

void Collider::OnDisable() {
  if (_body != nullptr && _body->world != nullptr) {
    _body->world->Remove(*this);
  }
}

}  // namespace sw
