#pragma once

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"
#include "game/characters/drag_ctrl.h"

// The joystick drawn under the finger: a ring around the drag anchor and a knob at the offset the
// joystick reports, while a finger steers the player. It only shows what the player's DragCtrl
// holds and changes none of its numbers. Lives on the UI canvas; finds the player's joystick
// again whenever a new level brings a new player.
class JoystickRing : public sw::Component {
 public:
  // Screen pixels the ring reaches beyond the joystick's radius, and the knob's radius.
  static constexpr float kRim = 16.0f;
  static constexpr float kKnobRadius = 15.0f;

  void Awake() override;
  void LateUpdate() override;

  sw::Ref<sw::RectTransform> ring;
  sw::Ref<sw::RectTransform> knob;

 private:
  void Show(bool show);

  sw::Ref<DragCtrl> _drag;
  bool _shown = true;
};
