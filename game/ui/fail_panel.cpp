/*
 * Hooks the first button found below the panel to the retry handler, which vibrates, asks the
 * level manager for a new level and then closes the screen; the Return key calls that handler
 * directly, so it works without a button.
 */
#include "game/ui/fail_panel.h"

#include "engine/core/game_object.h"
#include "engine/data/component_fields.h"
#include "engine/input/input.h"
#include "game/audio/vibrator_manager.h"
#include "game/framework/level_manager.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<FailPanel>("FailPanel");
  return true;
}();

}  // namespace

void FailPanel::Awake() {
  _retryBtn = gameObject().GetComponentInChildren<sw::Button>(true);
  if (_retryBtn) {
    _retryBtn->onClick.AddListener(this, [this] { OnRetryBtnClick(); });
  }
}

void FailPanel::Update() {
  // On the desktop, Enter presses the retry button.
  if (sw::Input::GetKeyDown("Return")) {
    OnRetryBtnClick();
  }
}

void FailPanel::OnRetryBtnClick() {
  VibratorManager::Trigger(scene(), 4);
  LevelManager::instance(scene())->InstantiateNewLevel();
  Close();
}
