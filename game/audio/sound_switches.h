#pragma once

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/scene_system.h"
#include "engine/ui/ui_event.h"

class AudioManager;

// The sound and vibration switches of a scene, with their listeners, the sound manager that sets
// the volumes and the time of the last repeated vibration: the scene's own, so that a new run
// starts from the stored settings and nothing of the last one.
class SoundSwitches : public sw::SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  sw::UIEvent<bool> onSound;
  bool soundOn = false;                // false until a sound manager is created
  sw::Ref<AudioManager> audioManager;  // the last one created

  sw::UIEvent<bool> onVibration;
  bool vibrationOn = false;    // false until a vibration manager is created
  float lastVibration = 0.0f;  // game time of the last UpdateTrigger that vibrated
};
