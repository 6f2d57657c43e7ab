#pragma once

#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "game/framework/panel_base.h"

#include <string>

class GamePanel;

// The start screen: the player types a name and starts the match. The player's label follows the
// name as it is typed; the name is stored only when the match starts.
class StartPanel : public PanelBase {
 public:
  // While nobody touches the start screen, only the characters' idle breathing moves on it. After
  // kIdleAfter seconds without input the screen holds its picture and draws a new one only every
  // kIdleRenderInterval-th frame (10 s at 60 frames a second), or when the window asks for one;
  // from the frame of the next touch, key or stick it draws every frame again. A phone left on
  // the start screen, or a desktop without a GPU, then spends next to nothing on it.
  static constexpr float kIdleAfter = 5.0f;
  static constexpr int kIdleRenderInterval = 600;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Stores the name, starts the match and closes the screen.
  void OnStartBtnClick();
  void OnInputValueChange(const std::string& text);

  sw::Ref<sw::Button> startBtn;
  sw::Ref<sw::InputField> inputField;
  sw::Ref<GamePanel> gamePanel;
  std::string tempName;

 private:
  // The start button's buzz: haptic level 4.
  void VibrateOnStart();

  bool _firstEnabled = false;
  double _lastInput = 0.0;  // unscaled time of the last input seen on this screen
};
