/*
 * Turns an object's Euler angles to a target at a constant rate, in world or local space. The
 * one-axis starts go through StartAxis, which completes the target with the current angles, and
 * all starts end in Start, which sets the space, time and speed. Update adds a step to the angles
 * read back each frame, then writes the exact target and calls the completion callback.
 */
#include "game/ui/tween/kelm_tween_rotation_driver.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"

KelmTweenRotationDriver& KelmTweenRotationDriver::DoEuler(const sw::Vec3& target, float duration) {
  return Start(target, duration, false);
}
KelmTweenRotationDriver& KelmTweenRotationDriver::DoEulerX(float target, float duration) {
  return StartAxis(0, target, duration, false);
}
KelmTweenRotationDriver& KelmTweenRotationDriver::DoEulerY(float target, float duration) {
  return StartAxis(1, target, duration, false);
}
KelmTweenRotationDriver& KelmTweenRotationDriver::DoEulerZ(float target, float duration) {
  return StartAxis(2, target, duration, false);
}
KelmTweenRotationDriver& KelmTweenRotationDriver::DoLocalEuler(const sw::Vec3& target,
                                                               float duration) {
  return Start(target, duration, true);
}
KelmTweenRotationDriver& KelmTweenRotationDriver::DoLocalEulerX(float target, float duration) {
  return StartAxis(0, target, duration, true);
}
KelmTweenRotationDriver& KelmTweenRotationDriver::DoLocalEulerY(float target, float duration) {
  return StartAxis(1, target, duration, true);
}
KelmTweenRotationDriver& KelmTweenRotationDriver::DoLocalEulerZ(float target, float duration) {
  return StartAxis(2, target, duration, true);
}

KelmTweenRotationDriver& KelmTweenRotationDriver::StartAxis(int axis, float target, float duration,
                                                            bool isLocal) {
  sw::Vec3 angles = Current(isLocal);
  // With current angles (10, 0, 20), DoEulerY(90, 2) aims at (10, 90, 20), a speed of (0, 45, 0)
  // degrees a second. The other two angles are part of the target, so the final write puts them
  // back to their starting values.
  angles[axis] = target;
  return Start(angles, duration, isLocal);
}

KelmTweenRotationDriver& KelmTweenRotationDriver::Start(const sw::Vec3& target, float duration,
                                                        bool isLocal) {
  _target = target;
  _isLocal = isLocal;
  tweenDuration = duration;
  _speed = duration > 0.0f ? (target - Current(isLocal)) / duration : sw::Vec3(0.0f);
  return *this;
}

// The space is a parameter because StartAxis reads the angles before Start has stored the new
// _isLocal.
sw::Vec3 KelmTweenRotationDriver::Current(bool isLocal) const {
  return isLocal ? transform().localEulerAngles() : transform().eulerAngles();
}

void KelmTweenRotationDriver::Write(const sw::Vec3& value) const {
  if (_isLocal) {
    transform().SetLocalEulerAngles(value);
  } else {
    transform().SetEulerAngles(value);
  }
}

void KelmTweenRotationDriver::Update() {
  if (tweenDuration <= 0.0f) {
    return;
  }
  const float dt = sw::Time::deltaTime();
  Write(Current(_isLocal) + _speed * dt);
  tweenDuration -= dt;
  if (tweenDuration <= 0.0f) {
    Write(_target);
    InvokeCompleteAction();
  }
}
