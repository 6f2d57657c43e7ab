#include "game/ui/start_panel.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/on_demand_rendering.h"
#include "engine/core/time.h"
#include "engine/data/component_fields.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/audio/vibrator_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/tag_ids.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/game_panel.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<StartPanel>("StartPanel")
      .Field("startBtn", &StartPanel::startBtn)
      .Field("inputField", &StartPanel::inputField);
  return true;
}();

}  // namespace

void StartPanel::OnEnable() {
  _lastInput = sw::Time::unscaledTime();
  if (_firstEnabled) {
    return;
  }
  _firstEnabled = true;
  if (startBtn) {
    startBtn->onClick.AddListener(this, [this] { OnStartBtnClick(); });
  }
  if (inputField) {
    inputField->onValueChanged.AddListener(
        this, [this](const std::string& text) { OnInputValueChange(text); });
  }
  gamePanel = UIManagerBase::GetPanel<GamePanel>(scene());
  // Goes through the value-changed list like typed input: the pending name and the player's
  // label now hold the stored name. A stored name the field already holds (an empty one, in a
  // field that starts empty) changes nothing there and announces nothing: it is announced here,
  // so that the label never keeps its placeholder.
  if (inputField) {
    const std::string before = inputField->text();
    inputField->SetText(sw::Prefs::GetString(TagIDs::playerName, "player"));
    if (inputField->text() == before) {
      OnInputValueChange(inputField->text());
    }
  }
}

void StartPanel::OnDisable() {
  sw::OnDemandRendering::SetRenderFrameInterval(1);
}

void StartPanel::Update() {
  // A focused name field counts as input: its caret blinks while the player thinks of a name.
  const double now = sw::Time::unscaledTime();
  if (sw::Input::anyInputThisFrame() || (inputField && inputField->isFocused())) {
    _lastInput = now;
  }
  sw::OnDemandRendering::SetRenderFrameInterval(now - _lastInput >= kIdleAfter ? kIdleRenderInterval
                                                                               : 1);
  // On the desktop, Enter presses the start button.
  if (sw::Input::GetKeyDown("Return")) {
    OnStartBtnClick();
  }
  // On a phone, Back on the start screen leaves the game, as players expect of a home screen.
  if (sw::Input::GetKeyDown("AC Back")) {
    sw::Application::Quit();
  }
}

void StartPanel::OnInputValueChange(const std::string& text) {
  tempName = text;
  if (gamePanel) {
    gamePanel->SetName(text);
  }
}

void StartPanel::OnStartBtnClick() {
  VibrateOnStart();
  sw::Prefs::SetString(TagIDs::playerName, tempName);
  GameStateManager::GotoState<StartGameState>(scene());
  Close();
}

void StartPanel::VibrateOnStart() {
  VibratorManager::Trigger(scene(), 4);
}
