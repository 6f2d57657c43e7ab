#pragma once

#include "engine/physics/collider.h"

namespace sw {

// A sphere of `radius` around `center`; under a non-uniform scale it takes the largest axis.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

  ColliderShape shape() const override;
};

}  // namespace sw
