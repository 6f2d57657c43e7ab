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
  void OnEnable() override;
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
};
