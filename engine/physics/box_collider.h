#pragma once

#include "engine/physics/collider.h"

namespace sw {

// A box of `size` (edge lengths in the object's frame) around `center`.
class BoxCollider : public Collider {
 public:
  Vec3 size{1.0f};

  ColliderShape shape() const override;
};

}  // namespace sw
