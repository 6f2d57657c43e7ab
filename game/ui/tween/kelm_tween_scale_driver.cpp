#include "game/ui/tween/kelm_tween_scale_driver.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"

KelmTweenScaleDriver& KelmTweenScaleDriver::DoScale(const sw::Vec3& target, float duration) {
  _target = target;
  tweenDuration = duration;
  _speed = duration > 0.0f ? (target - transform().localScale()) / duration : sw::Vec3(0.0f);
  return *this;
}

void KelmTweenScaleDriver::Update() {
  if (tweenDuration <= 0.0f) {
    return;
  }
  const float dt = sw::Time::deltaTime();
  // From the scale as it is now, so that a change made by somebody else carries on.
  transform().SetLocalScale(transform().localScale() + _speed * dt);
  tweenDuration -= dt;
  if (tweenDuration <= 0.0f) {
    transform().SetLocalScale(_target);
    InvokeCompleteAction();
  }
}
