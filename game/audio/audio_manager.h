#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"
#include "game/audio/bgm_manager.h"
#include "game/audio/sfx_manager.h"

// The sound switch: on or off for the whole game, kept in the settings store as "SoundOn",
// applied as the volume of both players (muted music keeps playing silently) and announced to
// the listeners. Each new manager reads the stored value when it is created. The switch belongs
// to the scene (SoundSwitches); the static calls work on the scene they name, else on the running
// scene's (sw::Scene::Running).
class AudioManager : public sw::Component {
 public:
  sw::Ref<SFXManager> sfxManager;
  sw::Ref<BGMManager> bgmManager;

  // The switch: true = sound on. False until a manager is created.
  static bool SoundOn();
  static bool SoundOn(sw::Scene& scene);
  // Stores the switch, sets both volumes and tells every listener.
  static void SetSoundOn(bool value);
  static void SetSoundOn(sw::Scene& scene, bool value);
  static void Switch();
  static void Switch(sw::Scene& scene);
  static void PlaySFX(int index);
  static void PlaySFX(sw::Scene& scene, int index);
  static void PlayBgm(int index);
  // Adds a listener bound to `target`, then tells every listener, old and new, the current state.
  static void BindEvent(sw::Object* target, std::function<void(bool)> actionEvent);
  static void BindEvent(sw::Scene& scene, sw::Object* target,
                        std::function<void(bool)> actionEvent);

  void Awake() override;
};
