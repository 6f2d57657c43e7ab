/*
 * Registers the centre, radius and trigger flag as named fields and hands out the sphere's shape.
 */
#include "engine/physics/sphere_collider.h"

#include "engine/fields/component_fields.h"

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<SphereCollider>("SphereCollider")
      .Field("center", &SphereCollider::center)
      .Field("radius", &SphereCollider::radius)
      .Field("isTrigger", &SphereCollider::isTrigger);
  return true;
}();

}  // namespace

ColliderShape SphereCollider::shape() const {
  // The radius travels in x; y and z stay zero.
  return {ColliderShape::Kind::Sphere, Vec3(radius, 0.0f, 0.0f), 1};
}

}  // namespace sw
