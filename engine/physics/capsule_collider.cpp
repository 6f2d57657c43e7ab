/*
 * Registers the capsule collider's fields by name during static initialisation and describes its
 * unscaled shape.
 */
#include "engine/physics/capsule_collider.h"

#include "engine/fields/component_fields.h"

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<CapsuleCollider>("CapsuleCollider")
      .Field("center", &CapsuleCollider::center)
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction)
      .Field("isTrigger", &CapsuleCollider::isTrigger);
  return true;
}();

}  // namespace

ColliderShape CapsuleCollider::shape() const {
  // The unused z is fixed at 0, so shape comparisons depend on radius, height and direction alone.
  return {ColliderShape::Kind::Capsule, Vec3(radius, height, 0.0f), direction};
}

}  // namespace sw
