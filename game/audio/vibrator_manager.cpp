/*
 * Keeps the vibration switch and sends pulses through it. Each change goes through
 * SetVibratorEnable, which updates the scene's SoundSwitches, stores the setting and tells the
 * listeners; Trigger then reads the switch from the scene, not from the settings store.
 */
#include "game/audio/vibrator_manager.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "engine/prefs/prefs.h"
#include "game/audio/android_taptic.h"
#include "game/audio/sound_switches.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<VibratorManager>("VibratorManager");
  return true;
}();

}  // namespace

void VibratorManager::Trigger(int level) {
  if (sw::Scene* scene = sw::Scene::Running()) {
    Trigger(*scene, level);
  }
}

void VibratorManager::Trigger(sw::Scene& scene, int level) {
  if (!scene.System<SoundSwitches>().vibrationOn) {
    return;
  }
  // Traced before the call, so a pulse that then throws is still on record.
  if (sw::Trace::enabled()) {
    sw::Trace::Event("haptic", {{"level", level}});
  }
  try {
    AndroidTaptic::Haptic(static_cast<HapticTypes>(level));
  } catch (const std::exception& error) {
    sw::Log::Error(std::string("VibratorManager: ") + error.what());
  }
}

void VibratorManager::UpdateTrigger(int level, float interval) {
  sw::Scene* scene = sw::Scene::Running();
  if (scene == nullptr) {
    return;
  }
  SoundSwitches& switches = scene->System<SoundSwitches>();
  const float now = sw::Time::time();
  // With an interval of 0.5 and a last pulse at 2.0, a call at 2.3 is dropped and one at 2.5
  // passes. As lastVibration starts at 0, the first pulse also waits until game time reaches the
  // interval.
  if (now - switches.lastVibration >= interval) {
    Trigger(*scene, level);
    switches.lastVibration = now;
  }
}

void VibratorManager::Switch() {
  if (sw::Scene* scene = sw::Scene::Running()) {
    Switch(*scene);
  }
}

void VibratorManager::Switch(sw::Scene& scene) {
  SetVibratorEnable(scene, !scene.System<SoundSwitches>().vibrationOn);
}

void VibratorManager::BindEvent(sw::Object* target, std::function<void(bool)> actionEvent) {
  if (sw::Scene* scene = sw::Scene::Running()) {
    BindEvent(*scene, target, std::move(actionEvent));
  }
}

void VibratorManager::BindEvent(sw::Scene& scene, sw::Object* target,
                                std::function<void(bool)> actionEvent) {
  SoundSwitches& switches = scene.System<SoundSwitches>();
  switches.onVibration.AddListener(target, std::move(actionEvent));
  // Invokes the whole event, so listeners must bear being told the same state again.
  switches.onVibration.Invoke(switches.vibrationOn);
}

bool VibratorManager::IsiPadOriPod() {
  return IsiPadOriPod(sw::Application::deviceModel());
}

bool VibratorManager::IsiPadOriPod(std::string_view deviceModel) {
  // The match is case-sensitive: "iPad" contains "Pad", "iPhone" neither word.
  return deviceModel.find("Pad") != std::string_view::npos ||
         deviceModel.find("Pod") != std::string_view::npos;
}

// Going through the setter also writes the value back as 0 or 1 and informs listeners bound before
// this ran.
void VibratorManager::Awake() {
  // Anything stored but 1 means off.
  SetVibratorEnable(scene(), sw::Prefs::GetInt("VibratorEnable", 1) == 1);
}

void VibratorManager::SetVibratorEnable(sw::Scene& scene, bool value) {
  SoundSwitches& switches = scene.System<SoundSwitches>();
  // Set before the listeners run, so one that reads the switch sees the new value.
  switches.vibrationOn = value;
  sw::Prefs::SetInt("VibratorEnable", value ? 1 : 0);
  if (switches.onVibration.listenerCount() > 0) {
    switches.onVibration.Invoke(value);
  }
}
