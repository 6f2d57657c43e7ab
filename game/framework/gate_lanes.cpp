/*
 * Registers the lane fields under the names level data uses; maxStack has a minimum of 0, meaning
 * no limit.
 */
#include "game/framework/gate_lanes.h"

#include "engine/data/component_fields.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<GateLanes>("GateLanes")
      .Field("multX", &GateLanes::multX)
      .Field("minZ", &GateLanes::minZ)
      .Field("maxZ", &GateLanes::maxZ)
      .Field("maxStack", &GateLanes::maxStack, {.min = 0});
  return true;
}();

}  // namespace
