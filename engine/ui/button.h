#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/ui_event.h"

namespace sw {

class Graphic;

// A pressable element. A click is a press and a release over the button (the topmost raycast
// graphic under the pointer belongs to it, both times); it runs onClick once, if the button is
// interactable and active at the release. The press is not taken from the pointer: the game's
// own pointer reading sees it too, as in the common engines.
//
// The look: targetGraphic (the Image on the same object when not set) is tinted with
// normalColor, pressedColor while held down over it, or disabledColor while not interactable.
class Button : public Component {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;
  Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color pressedColor{0.80f, 0.80f, 0.80f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.55f};
  UIEvent<> onClick;

  // Whether the pointer holds the button down (and is over it).
  bool pressed() const;
  // What a click does: runs onClick when interactable and active.
  void Press();

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
};

}  // namespace sw
