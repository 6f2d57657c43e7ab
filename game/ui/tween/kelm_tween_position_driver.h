#pragma once

#include "engine/math/math.h"
#include "game/ui/tween/kelm_tween_driver_base.h"

// Drives the position of its object, in the world or relative to its parent.
class KelmTweenPositionDriver : public KelmTweenDriverBase {
 public:
  KelmTweenPositionDriver& DoMove(const sw::Vec3& target, float duration);
  KelmTweenPositionDriver& DoLocalMove(const sw::Vec3& target, float duration);

  void Update() override;

 private:
  KelmTweenPositionDriver& Start(const sw::Vec3& target, float duration, bool isLocal);
  sw::Vec3 Current() const;
  void Write(const sw::Vec3& value) const;

  sw::Vec3 _target{0.0f};
  sw::Vec3 _speed{0.0f};
  bool _isLocal = false;
};
