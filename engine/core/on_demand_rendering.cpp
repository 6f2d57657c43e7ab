/*
 * Gates drawing by counting the render steps skipped since the last draw.
 */
#include "engine/core/on_demand_rendering.h"

namespace sw {

bool OnDemandRendering::BeginRenderStep() {
  // With interval 3, _skipped at 0 and 1 skips, at 2 draws.
  if (_requested || _skipped + 1 >= _interval) {
    _requested = false;
    _skipped = 0;
    return true;
  }
  _skipped++;
  return false;
}

void OnDemandRendering::Reset() {
  _interval = 1;
  _skipped = 0;
  _requested = false;
}

}  // namespace sw
