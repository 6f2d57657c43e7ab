#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

// The sound toggle of the start screen: its image shows the switch, a click flips it.
class SoundBtnUI : public sw::Component {
 public:
  sw::Ref<sw::Button> btn;
  sw::Ref<sw::Image> btnImg;
  // Pictures by name in the UI's sprite library.
  std::string soundOnSprite = "sound_on";
  std::string soundOffSprite = "sound_off";

  void Awake() override;
  void OnEnable() override;

 private:
  void UpdateInfo(bool isSoundOn);
  void OnClick();

  bool firstload = false;
};
