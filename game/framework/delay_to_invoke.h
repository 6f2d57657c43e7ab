#pragma once

#include "engine/core/component.h"

// Delayed calls: `owner.StartRoutine(DelayToInvoke::DelayToInvokeDo(action, 3.0f))` calls
// `action` once, in the first frame in which 3 s of scaled game time have passed. The routine
// belongs to the component that runs it and dies, uncalled, with it or when its object is
// deactivated. A call of a few captures is kept inside the routine: starting one allocates
// nothing.
class DelayToInvoke {
 public:
  using Call = sw::InlineFunction<void(), 48>;

  static sw::Routine DelayToInvokeDo(Call action, float delaySeconds);
};
