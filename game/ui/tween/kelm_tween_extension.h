#pragma once

#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/ui/image.h"
#include "game/ui/tween/kelm_tween_color_driver.h"
#include "game/ui/tween/kelm_tween_scale_driver.h"

// The entry points of the tween drivers. Each finds the driver of its kind on the object that
// holds the given transform or image (adding one the first time, so an object has at most one
// of each kind), starts the tween, clears any earlier completion callback and returns the
// driver: chain OnComplete on the result to hear of the end.
class KelmTweenExtension {
 public:
  KelmTweenExtension() = delete;

  // Local scale to `target` over `duration` seconds, at a constant rate.
  static KelmTweenScaleDriver& KelmTweenDoScale(sw::Transform& originTrans, const sw::Vec3& target,
                                                float duration);
  // The image's alpha to `target` (0 to 1) over `duration` seconds; its red, green and blue
  // stay as they are at the start.
  static KelmTweenColorDriver& KelmTweenDoFade(sw::Image& originTrans, float target,
                                               float duration);
};
