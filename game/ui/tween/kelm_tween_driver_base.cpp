#include "game/ui/tween/kelm_tween_driver_base.h"

KelmTweenDriverBase& KelmTweenDriverBase::OnComplete(sw::Action completeAction) {
  _onComplete = std::move(completeAction);
  return *this;
}

KelmTweenDriverBase& KelmTweenDriverBase::ClearCompleteAction() {
  _onComplete = sw::Action();
  return *this;
}

void KelmTweenDriverBase::InvokeCompleteAction() {
  // NOTE: called through a copy, as the callback may start the next tween on this driver and
  // set a new one.
  const sw::Action call = _onComplete;
  if (call) {
    call();
  }
}
