#pragma once

#include "engine/math/math.h"

namespace sw {

// A half-line from `origin` along the unit vector `direction`.
struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace sw
