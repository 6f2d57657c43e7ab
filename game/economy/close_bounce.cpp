/*
 * Zeroes the whole velocity, sideways motion included, in each physics step that finds the cached
 * body moving up; without a body it does nothing.
 */
#include "game/economy/close_bounce.h"

#include "engine/core/game_object.h"
#include "engine/data/component_fields.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<CloseBounce>("CloseBounce");
  return true;
}();

}  // namespace

void CloseBounce::Awake() {
  _rigidbody = gameObject().GetComponent<sw::Rigidbody>();
}

void CloseBounce::FixedUpdate() {
  sw::Rigidbody* body = _rigidbody.Get();
  if (body != nullptr && body->velocity().y > 0.0f) {
    body->SetVelocity(sw::Vec3(0.0f));
  }
}
