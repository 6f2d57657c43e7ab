#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"

// Haptic levels, as the screens name them when they call Trigger.
enum class HapticTypes : int32_t {
  Selection = 0,
  LightImpact = 1,
  MediumImpact = 2,
  HeavyImpact = 3,
  Success = 4,
  Warning = 5,
  Failure = 6,
};

// The vibration switch, kept in the settings store as "VibratorEnable" and announced to the
// listeners, and the one way the game makes the phone vibrate: Trigger. Nothing reaches the
// vibrator while the switch is off, and no error of the vibrator ever reaches the caller. The
// switch belongs to the scene (SoundSwitches); the static calls work on the scene they name, else
// on the running scene's (sw::Scene::Running).
class VibratorManager : public sw::Component {
 public:
  // Vibrates at `level` (a HapticTypes value) if vibration is on.
  static void Trigger(int level);
  static void Trigger(sw::Scene& scene, int level);
  // Trigger, at most once every `interval` seconds of game time.
  static void UpdateTrigger(int level, float interval);
  static void Switch();
  static void Switch(sw::Scene& scene);
  // Adds a listener bound to `target`, then tells every listener, old and new, the current state.
  static void BindEvent(sw::Object* target, std::function<void(bool)> actionEvent);
  static void BindEvent(sw::Scene& scene, sw::Object* target,
                        std::function<void(bool)> actionEvent);
  // Whether this device is a tablet or a music player ("Pad" or "Pod" in its model name), where
  // the vibration button is hidden.
  static bool IsiPadOriPod();
  static bool IsiPadOriPod(std::string_view deviceModel);

  void Awake() override;

 private:
  static void SetVibratorEnable(sw::Scene& scene, bool value);
};
