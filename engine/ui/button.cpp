/*
 * Turns the button's state into a tint of its target graphic and runs onClick when Press is
 * called. UISystem holds the pointer state, which LateUpdate asks for through pressed(), so no
 * press is remembered here.
 */
#include "engine/ui/button.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/fields/component_fields.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<Button>("Button")
      .Field("interactable", &Button::interactable)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("normalColor", &Button::normalColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor);
  return true;
}();

}  // namespace

bool Button::pressed() const {
  const UISystem* system = scene().FindSystem<UISystem>();
  return system != nullptr && system->IsHeldDown(*this);
}

void Button::Press() {
  // Checked at the call, so a button switched off between press and release runs nothing.
  if (interactable && isActiveAndEnabled()) {
    onClick.Invoke();
  }
}

void Button::Awake() {
  if (!targetGraphic) {
    targetGraphic = gameObject().GetComponent<Image>();
  }
}

void Button::LateUpdate() {
  if (Graphic* graphic = targetGraphic.Get()) {
    graphic->SetTint(!interactable ? disabledColor : (pressed() ? pressedColor : normalColor));
  }
}

void Button::OnDisable() {
  // pressedColor is left out, so a button disabled while held does not keep its pressed look.
  if (Graphic* graphic = targetGraphic.Get()) {
    graphic->SetTint(interactable ? normalColor : disabledColor);
  }
}

}  // namespace sw
