/*
 * Ties a button to the scene's sound switch. A click only flips the switch; the picture follows
 * through the listener bound on the first enable.
 */
#include "game/audio/sound_btn_ui.h"

#include "engine/core/game_object.h"
#include "engine/data/component_fields.h"
#include "game/audio/audio_manager.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<SoundBtnUI>("SoundBtnUI")
      .Field("btn", &SoundBtnUI::btn)
      .Field("btnImg", &SoundBtnUI::btnImg)
      .Field("soundOnSprite", &SoundBtnUI::soundOnSprite)
      .Field("soundOffSprite", &SoundBtnUI::soundOffSprite);
  return true;
}();

}  // namespace

void SoundBtnUI::Awake() {
  if (btn) {
    if (auto* button = btn->gameObject().GetComponent<sw::Button>()) {
      button->onClick.AddListener(this, [this] { OnClick(); });
    }
  }
  // Arms the first OnEnable, which clears the flag again, so the listener is bound once however
  // often the object is hidden and shown.
  firstload = true;
}

void SoundBtnUI::OnEnable() {
  if (firstload) {
    firstload = false;
    // Passing scene() ties the button to its own scene's switch.
    AudioManager::BindEvent(scene(), this, [this](bool isSoundOn) { UpdateInfo(isSoundOn); });
  }
}

void SoundBtnUI::UpdateInfo(bool isSoundOn) {
  if (btnImg) {
    btnImg->sprite = isSoundOn ? soundOnSprite : soundOffSprite;
  }
}

// NOTE: the click is heard only when it has just turned sound on: off, the effects are muted.
void SoundBtnUI::OnClick() {
  AudioManager::Switch(scene());
  AudioManager::PlaySFX(scene(), 0);
}
