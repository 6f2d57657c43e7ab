/*
 * Registers the cylinder collider's fields by name during static initialisation and describes its
 * unscaled shape.
 */
#include "engine/physics/cylinder_collider.h"

#include "engine/fields/component_fields.h"

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<CylinderCollider>("CylinderCollider")
      .Field("center", &CylinderCollider::center)
      .Field("radius", &CylinderCollider::radius)
      .Field("height", &CylinderCollider::height)
      .Field("direction", &CylinderCollider::direction)
      .Field("isTrigger", &CylinderCollider::isTrigger);
  return true;
}();

}  // namespace

// PhysicsBody compares this with the shape it built, so changing radius, height or direction
// causes a rebuild.
ColliderShape CylinderCollider::shape() const {
  return {ColliderShape::Kind::Cylinder, Vec3(radius, height, 0.0f), direction};
}

}  // namespace sw
