#include "game/characters/drag_ctrl.h"

#include "engine/core/time.h"
#include "engine/data/component_fields.h"
#include "engine/input/input.h"

#include <cmath>

namespace {

const bool kRegistered = [] {
  sw::Fields<DragCtrl>("DragCtrl").Field("FollowSpeed", &DragCtrl::FollowSpeed, {.min = 0});
  return true;
}();

// Frame times are sums of frame lengths, which are not exact in binary.
constexpr double kTimeEpsilon = 1e-6;

bool AnyKey(std::string_view a, std::string_view b) {
  return sw::Input::GetKey(a) || sw::Input::GetKey(b);
}

}  // namespace

void DragCtrl::Update() {
  // 1. A press sets the anchor and reports nothing.
  if (sw::Input::GetMouseButtonDown(0)) {
    startFingerPos = sw::Input::mousePosition();
    nowFingerPos = startFingerPos;
    isDown = true;
    return;
  }
  // 2. A release starts the run of zero reports, this frame's being the first.
  if (sw::Input::GetMouseButtonUp(0)) {
    isDown = false;
    _glideUntil = sw::Time::timeAsDouble() + kGlideTime;
  } else if (isDown) {
    // 3. The finger is down: report its offset.
    DragStep();
    return;
  } else {
    // Keys and the stick steer like a finger held at their deflection, and let go like one.
    const sw::Vec2 deflection = DeviceDeflection();
    if (deflection != sw::Vec2(0.0f)) {
      _steering = true;
      _glideUntil = -1.0;
      Report(deflection);
      return;
    }
    if (_steering) {
      _steering = false;
      _glideUntil = sw::Time::timeAsDouble() + kGlideTime;
    }
  }
  // 4. The glide to a stop; its time runs out also while nobody listens.
  if (sw::Time::timeAsDouble() + kTimeEpsilon < _glideUntil) {
    Report(sw::Vec2(0.0f));
  }
}

void DragCtrl::DragStep() {
  const sw::Vec2 p = sw::Input::mousePosition();
  nowFingerPos = p;
  sw::Vec2 d = p - startFingerPos;
  const float length = glm::length(d);
  if (length > Radius) {
    d *= Radius / length;
    startFingerPos +=
        (p - startFingerPos) * (1.0f - std::exp(-FollowSpeed * sw::Time::deltaTime()));
  }
  Report(d);
}

sw::Vec2 DragCtrl::DeviceDeflection() const {
  // Letters typed into a text field are not steering.
  if (sw::Input::textInputActive()) {
    return sw::Vec2(0.0f);
  }
  sw::Vec2 keys(0.0f);
  if (AnyKey("Right", "D")) {
    keys.x += 1.0f;
  }
  if (AnyKey("Left", "A")) {
    keys.x -= 1.0f;
  }
  if (AnyKey("Up", "W")) {
    keys.y += 1.0f;
  }
  if (AnyKey("Down", "S")) {
    keys.y -= 1.0f;
  }
  if (keys != sw::Vec2(0.0f)) {
    return glm::normalize(keys) * Radius;
  }
  sw::Vec2 stick = sw::Input::leftStick();
  const float length = glm::length(stick);
  if (length > 1.0f) {
    stick /= length;
  }
  return stick * Radius;
}

void DragCtrl::Report(const sw::Vec2& offset) {
  _report = offset;
  onJoyStickInput();
}
