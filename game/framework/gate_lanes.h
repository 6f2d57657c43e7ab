#pragma once

#include "engine/core/component.h"

#include <cstdint>
#include <vector>

// Where a level places its multiplier gates: one lane per gate (its x) and the z range a gate is
// placed in, and how far a gate may grow a stack. A level without one uses the match
// controller's own lanes, and its gates have no limit.
//
// NOTE: the limit keeps one trip through a gate from filling a tower: below a tower's block count,
// a tower takes several trips whatever the gates.
class GateLanes : public sw::Component {
 public:
  // Editor-set.
  std::vector<float> multX;
  float minZ = 0.0f;
  float maxZ = 0.0f;
  // The most pieces a gate leaves a stack with; 0: no limit.
  int32_t maxStack = 0;
};
