#pragma once

#include "engine/math/math.h"
#include "game/ui/tween/kelm_tween_driver_base.h"

// Drives the local scale of its object.
class KelmTweenScaleDriver : public KelmTweenDriverBase {
 public:
  // To the local scale `target` over `duration` seconds. A duration of 0 or less leaves the
  // driver idle and the scale where it is (a running tween stops there).
  KelmTweenScaleDriver& DoScale(const sw::Vec3& target, float duration);

  void Update() override;

 private:
  sw::Vec3 _target{1.0f};
  sw::Vec3 _speed{0.0f};
};
