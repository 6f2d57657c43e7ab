#pragma once

#include "engine/math/math.h"
#include "game/ui/tween/kelm_tween_driver_base.h"

// Drives the Euler angles (degrees) of its object, in the world or relative to its parent.
// Each angle moves on its own, without wrapping: from 350 to 10 degrees it turns 340 degrees
// backwards, not 20 forwards.
class KelmTweenRotationDriver : public KelmTweenDriverBase {
 public:
  KelmTweenRotationDriver& DoEuler(const sw::Vec3& target, float duration);
  // One world angle; the other two from the current world angles.
  KelmTweenRotationDriver& DoEulerX(float target, float duration);
  KelmTweenRotationDriver& DoEulerY(float target, float duration);
  KelmTweenRotationDriver& DoEulerZ(float target, float duration);
  KelmTweenRotationDriver& DoLocalEuler(const sw::Vec3& target, float duration);
  KelmTweenRotationDriver& DoLocalEulerX(float target, float duration);
  KelmTweenRotationDriver& DoLocalEulerY(float target, float duration);
  KelmTweenRotationDriver& DoLocalEulerZ(float target, float duration);

  void Update() override;

 private:
  KelmTweenRotationDriver& Start(const sw::Vec3& target, float duration, bool isLocal);
  KelmTweenRotationDriver& StartAxis(int axis, float target, float duration, bool isLocal);
  sw::Vec3 Current(bool isLocal) const;
  void Write(const sw::Vec3& value) const;

  sw::Vec3 _target{0.0f};
  sw::Vec3 _speed{0.0f};
  bool _isLocal = false;
};
