#pragma once

#include "engine/physics/collider.h"

namespace sw {

// A flat-ended cylinder around `center` along axis `direction` (0 = x, 1 = y, 2 = z), matching the
// cylinder mesh (diameter 1, height 1) at its default values.
class CylinderCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 1.0f;
  int direction = 1;

  ColliderShape shape() const override;
};

}  // namespace sw
