/*
 * Ties a button to the scene's vibration switch: a click flips it, and the picture follows through
 * the listener bound on the first enable.
 */
#include "game/audio/vibrator_btn_ui.h"

#include "engine/core/game_object.h"
#include "engine/data/component_fields.h"
#include "game/audio/vibrator_manager.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<VibratorBtnUI>("VibratorBtnUI")
      .Field("btn", &VibratorBtnUI::btn)
      .Field("btnImg", &VibratorBtnUI::btnImg)
      .Field("vibratorOnSprite", &VibratorBtnUI::vibratorOnSprite)
      .Field("vibratorOffSprite", &VibratorBtnUI::vibratorOffSprite);
  return true;
}();

}  // namespace

void VibratorBtnUI::Awake() {
  // Tablets and music players do not vibrate: no button there.
  if (VibratorManager::IsiPadOriPod()) {
    gameObject().SetActive(false);
    // Leaves firstload false and the click unwired, so enabling the object later binds nothing.
    return;
  }
  if (btn) {
    if (auto* button = btn->gameObject().GetComponent<sw::Button>()) {
      button->onClick.AddListener(this, [this] { OnClick(); });
    }
  }
  firstload = true;
}

void VibratorBtnUI::OnEnable() {
  if (firstload) {
    firstload = false;
    // BindEvent calls the listener at once with the current state, so the picture is right before
    // any click.
    VibratorManager::BindEvent(scene(), this,
                               [this](bool isVibratorEnable) { UpdateInfo(isVibratorEnable); });
  }
}

void VibratorBtnUI::UpdateInfo(bool isVibratorEnable) {
  if (btnImg) {
    btnImg->sprite = isVibratorEnable ? vibratorOnSprite : vibratorOffSprite;
  }
}

// NOTE: the pulse is felt only when the click has just turned vibration on.
void VibratorBtnUI::OnClick() {
  // Trigger reads the switch that this call sets; in the reverse order the pulse would come on
  // turning vibration off.
  VibratorManager::Switch(scene());
  VibratorManager::Trigger(scene(), static_cast<int>(HapticTypes::LightImpact));
}
