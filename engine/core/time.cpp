/*
 * Restores every static of the clock, so no state leaks between runs.
 */
#include "engine/core/time.h"

namespace sw {

void Time::Reset() {
  _time = 0.0;
  _fixedTime = 0.0;
  _unscaledTime = 0.0;
  _deltaTime = 0.0f;
  _fixedDeltaTime = kDefaultFixedDeltaTime;
  _timeScale = 1.0f;
  _frameCount = 0;
  _inFixedStep = false;
}

}  // namespace sw
