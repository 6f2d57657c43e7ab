#pragma once

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/math/math.h"

// The drag joystick. While the primary pointer is held, it reports every frame the finger's
// offset from a drag anchor, at most `Radius` pixels long; when the finger goes farther the anchor
// trails it, closing the gap as exp(-FollowSpeed * seconds). After the release it reports a zero
// offset every frame for kGlideTime seconds of game time, so that the character glides to a stop.
// On the desktop the arrow keys, WASD and a gamepad's left stick feed the same receiver (keys at
// full deflection, the stick at its own).
class DragCtrl : public sw::Component {
 public:
  static constexpr float Radius = 30.0f;
  static constexpr double kGlideTime = 2.0;

  void Update() override;

  // A drag (or key / stick steering) is under way.
  bool dragging() const { return isDown || _steering; }
  // A finger (or the mouse) is down and steering.
  bool fingerDown() const { return isDown; }
  // The drag anchor and the finger, in screen pixels (origin bottom-left).
  const sw::Vec2& anchor() const { return startFingerPos; }
  const sw::Vec2& finger() const { return nowFingerPos; }
  // The offset of the latest report, in pixels.
  const sw::Vec2& report() const { return _report; }

  float FollowSpeed = 5.0f;
  // Runs at each report (read `report()`); bound to its receiver like every other callback, so
  // that it is skipped once the receiver is gone. None until the match starts.
  sw::Action onJoyStickInput;

 private:
  void DragStep();
  // Key and stick deflection this frame, scaled to the joystick's pixels; zero when idle.
  sw::Vec2 DeviceDeflection() const;
  void Report(const sw::Vec2& offset);

  sw::Vec2 startFingerPos{0.0f};
  sw::Vec2 nowFingerPos{0.0f};
  sw::Vec2 _report{0.0f};
  bool isDown = false;
  double _glideUntil = -1.0;  // zero reports go on until this game time
  bool _steering = false;     // keys or stick deflected in the last frame
};
