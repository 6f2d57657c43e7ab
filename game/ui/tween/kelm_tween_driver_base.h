#pragma once

#include "engine/core/action.h"
#include "engine/core/component.h"

#include <functional>

// The base of the in-house tween drivers: small value animators that sit on the object they
// animate and move one of its properties from its value at the start to a target at a constant
// rate, one step a frame of scaled game time, then snap exactly onto the target and call the
// completion callback. A driver is idle while its remaining time is 0 or less; it stays on its
// object to be reused by the next tween of its kind.
//
// The completion callback is kept until it is replaced or cleared, never cleared by a driver
// itself: the entry points (KelmTweenExtension) clear it at each start, so a caller chains
// OnComplete after starting.
class KelmTweenDriverBase : public sw::Component {
 public:
  // Replaces the completion callback. A callback bound to a target (sw::Action(target, call))
  // is skipped once its target is gone.
  KelmTweenDriverBase& OnComplete(sw::Action completeAction);
  KelmTweenDriverBase& OnComplete(std::function<void()> completeAction) {
    return OnComplete(sw::Action(std::move(completeAction)));
  }
  KelmTweenDriverBase& ClearCompleteAction();

  bool running() const { return tweenDuration > 0.0f; }

 protected:
  void InvokeCompleteAction();

  // Remaining time of the running tween in seconds; the tween runs while it is above 0.
  float tweenDuration = 0.0f;

 private:
  sw::Action _onComplete;
};
