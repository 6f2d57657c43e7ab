#pragma once

#include "engine/ui/button.h"
#include "game/framework/panel_base.h"

// The fail screen, shown 3 s after a lost match: its retry button builds the same level again
// (the level number stays) and closes the screen. Enter presses it on the desktop.
class FailPanel : public PanelBase {
 public:
  void Awake() override;
  void Update() override;

  void OnRetryBtnClick();

 private:
  // The first button on the screen.
  sw::Ref<sw::Button> _retryBtn;
};
