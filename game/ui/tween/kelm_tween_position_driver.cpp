/*
 * Moves an object to a target position at a constant rate, in world or local space. Both public
 * starts go through Start, which records the space and the speed; Update steps from the current
 * position and finishes on the exact target.
 */
#include "game/ui/tween/kelm_tween_position_driver.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"

KelmTweenPositionDriver& KelmTweenPositionDriver::DoMove(const sw::Vec3& target, float duration) {
  return Start(target, duration, false);
}

KelmTweenPositionDriver& KelmTweenPositionDriver::DoLocalMove(const sw::Vec3& target,
                                                              float duration) {
  return Start(target, duration, true);
}

KelmTweenPositionDriver& KelmTweenPositionDriver::Start(const sw::Vec3& target, float duration,
                                                        bool isLocal) {
  _target = target;
  // Set before the speed is worked out: Current reads it to choose the space, and a stale value
  // would measure the distance from the wrong position.
  _isLocal = isLocal;
  tweenDuration = duration;
  _speed = duration > 0.0f ? (target - Current()) / duration : sw::Vec3(0.0f);
  return *this;
}

sw::Vec3 KelmTweenPositionDriver::Current() const {
  return _isLocal ? transform().localPosition() : transform().position();
}

void KelmTweenPositionDriver::Write(const sw::Vec3& value) const {
  if (_isLocal) {
    transform().SetLocalPosition(value);
  } else {
    transform().SetPosition(value);
  }
}

void KelmTweenPositionDriver::Update() {
  if (tweenDuration <= 0.0f) {
    return;
  }
  const float dt = sw::Time::deltaTime();
  Write(Current() + _speed * dt);
  tweenDuration -= dt;
  if (tweenDuration <= 0.0f) {
    Write(_target);
    InvokeCompleteAction();
  }
}
