#pragma once

#include "engine/core/component.h"

#include <functional>

// Delayed calls: `owner.StartRoutine(DelayToInvoke::DelayToInvokeDo(action, 3.0f))` calls
// `action` once, in the first frame in which 3 s of scaled game time have passed. The routine
// belongs to the component that runs it and dies, uncalled, with it or when its object is
// deactivated.
class DelayToInvoke {
 public:
  static sw::Routine DelayToInvokeDo(std::function<void()> action, float delaySeconds);
};
