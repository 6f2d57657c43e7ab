#include "game/audio/vibrator_manager.h"

#include <exception>
#include <string>

#include "engine/core/application.h"
#include "engine/core/log.h"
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

bool VibratorManager::VibratorEnable() {
  const SoundSwitches* switches = SoundSwitches::Running();
  return switches != nullptr && switches->vibrationOn;
}

void VibratorManager::Trigger(int level) {
  if (!VibratorEnable()) {
    return;
  }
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
  SoundSwitches* switches = SoundSwitches::Running();
  if (switches == nullptr) {
    return;
  }
  const float now = sw::Time::time();
  if (now - switches->lastVibration >= interval) {
    Trigger(level);
    switches->lastVibration = now;
  }
}

void VibratorManager::Switch() {
  SetVibratorEnable(!VibratorEnable());
}

void VibratorManager::BindEvent(sw::Object* target, std::function<void(bool)> actionEvent) {
  if (SoundSwitches* switches = SoundSwitches::Running()) {
    switches->onVibration.AddListener(target, std::move(actionEvent));
    switches->onVibration.Invoke(switches->vibrationOn);
  }
}

bool VibratorManager::IsiPadOriPod() {
  return IsiPadOriPod(sw::Application::deviceModel());
}

bool VibratorManager::IsiPadOriPod(std::string_view deviceModel) {
  return deviceModel.find("Pad") != std::string_view::npos ||
         deviceModel.find("Pod") != std::string_view::npos;
}

void VibratorManager::Awake() {
  // Anything stored but 1 means off.
  SetVibratorEnable(sw::Prefs::GetInt("VibratorEnable", 1) == 1);
}

void VibratorManager::SetVibratorEnable(bool value) {
  SoundSwitches* switches = SoundSwitches::Running();
  if (switches == nullptr) {
    return;
  }
  switches->vibrationOn = value;
  sw::Prefs::SetInt("VibratorEnable", value ? 1 : 0);
  if (switches->onVibration.listenerCount() > 0) {
    switches->onVibration.Invoke(value);
  }
}
