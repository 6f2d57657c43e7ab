/*
 * Registers the box collider's fields by name during static initialisation and describes its
 * unscaled shape, whose direction a box does not use.
 */
#include "engine/physics/box_collider.h"

#include "engine/fields/component_fields.h"

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<BoxCollider>("BoxCollider")
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size)
      .Field("isTrigger", &BoxCollider::isTrigger);
  return true;
}();

}  // namespace

ColliderShape BoxCollider::shape() const {
  return {ColliderShape::Kind::Box, size, 1};
}

}  // namespace sw
