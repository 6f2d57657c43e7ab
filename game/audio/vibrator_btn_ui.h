#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

// The vibration toggle of the start screen: its image shows the switch, a click flips it.
class VibratorBtnUI : public sw::Component {
 public:
  sw::Ref<sw::Button> btn;
  sw::Ref<sw::Image> btnImg;
  // Pictures by name in the UI's sprite library.
  std::string vibratorOnSprite = "vibration_on";
  std::string vibratorOffSprite = "vibration_off";

  void Awake() override;
  void OnEnable() override;

 private:
  void UpdateInfo(bool isVibratorEnable);
  void OnClick();

  bool firstload = false;
};
