#pragma once

#include "engine/physics/collider.h"

namespace sw {

// A capsule around `center` along axis `direction` (0 = x, 1 = y, 2 = z): `height` from end to
// end, caps included, never shorter than the sphere of `radius`.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;

  ColliderShape shape() const override;
};

}  // namespace sw
