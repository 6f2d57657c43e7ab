/*
 * Blends an image's colour to a target, each channel at its own constant rate. DoFade passes the
 * present colour with a new alpha to DoColor, which takes the starting colour and works out the
 * speed. Update advances the stored colour and copies it to the image until the time is used up.
 */
#include "game/ui/tween/kelm_tween_color_driver.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace {

sw::Vec4 ToVec4(const sw::Color& c) {
  return {c.r, c.g, c.b, c.a};
}
sw::Color ToColor(const sw::Vec4& v) {
  return {v.x, v.y, v.z, v.w};
}

}  // namespace

sw::Image* KelmTweenColorDriver::image() {
  if (!_image) {
    _image = gameObject().GetComponent<sw::Image>();
  }
  return _image.Get();
}

KelmTweenColorDriver& KelmTweenColorDriver::DoColor(const sw::Color& target, float duration) {
  _target = target;
  tweenDuration = duration;
  sw::Image* graphic = image();
  // Read from the image, so a tween started in the middle of another goes on from the colour
  // shown.
  _nowColor = graphic != nullptr ? ToVec4(graphic->color) : sw::Vec4(0.0f);
  _targetColor = ToVec4(target);
  // Alpha from 1 to 0 over 0.5 s gives -2 a second; a 0.1 s frame takes off 0.2.
  _speed = duration > 0.0f ? (_targetColor - _nowColor) / duration : sw::Vec4(0.0f);
  if (graphic == nullptr) {
    // Nothing to colour: the entry points add the driver next to an image, so only a driver
    // added by hand gets here.
    tweenDuration = 0.0f;
  }
  return *this;
}

KelmTweenColorDriver& KelmTweenColorDriver::DoFade(float targetFade, float duration) {
  sw::Image* graphic = image();
  sw::Color target = graphic != nullptr ? graphic->color : sw::Color{};
  target.a = targetFade;
  return DoColor(target, duration);
}

void KelmTweenColorDriver::Update() {
  if (tweenDuration <= 0.0f) {
    return;
  }
  sw::Image* graphic = image();
  if (graphic == nullptr) {
    tweenDuration = 0.0f;
    return;
  }
  const float dt = sw::Time::deltaTime();
  _nowColor += _speed * dt;
  graphic->color = ToColor(_nowColor);
  tweenDuration -= dt;
  if (tweenDuration <= 0.0f) {
    graphic->color = ToColor(_targetColor);
    InvokeCompleteAction();
  }
}
