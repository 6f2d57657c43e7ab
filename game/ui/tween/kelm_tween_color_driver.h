#pragma once

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/image.h"
#include "game/ui/tween/kelm_tween_driver_base.h"

// Drives the colour of the image on its object. Unlike the other drivers it keeps the running
// colour itself and writes it each frame, so a colour set by somebody else during a tween is
// overwritten on the next frame.
class KelmTweenColorDriver : public KelmTweenDriverBase {
 public:
  // To `target` over `duration` seconds (0 or less: idle, the colour stays).
  KelmTweenColorDriver& DoColor(const sw::Color& target, float duration);
  // Alpha to `targetFade`; red, green and blue stay as they are at the start.
  KelmTweenColorDriver& DoFade(float targetFade, float duration);

  void Update() override;

 private:
  sw::Image* image();

  sw::Color _target{};
  sw::Vec4 _speed{0.0f};
  sw::Ref<sw::Image> _image;
  sw::Vec4 _nowColor{0.0f};
  sw::Vec4 _targetColor{0.0f};
};
