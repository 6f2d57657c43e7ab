#include "game/audio/audio_manager.h"

#include "engine/data/component_fields.h"
#include "engine/prefs/prefs.h"
#include "game/audio/sound_switches.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<AudioManager>("AudioManager")
      .Field("sfxManager", &AudioManager::sfxManager)
      .Field("bgmManager", &AudioManager::bgmManager);
  return true;
}();

void SetPlayerVolume(sw::AudioSource* source, float volume) {
  if (source != nullptr) {
    source->SetVolume(volume);
  }
}

}  // namespace

bool AudioManager::SoundOn() {
  const SoundSwitches* switches = SoundSwitches::Running();
  return switches != nullptr && switches->soundOn;
}

void AudioManager::SetSoundOn(bool value) {
  SoundSwitches* switches = SoundSwitches::Running();
  if (switches == nullptr) {
    return;
  }
  switches->soundOn = value;
  sw::Prefs::SetInt("SoundOn", value ? 1 : 0);
  const float volume = value ? 1.0f : 0.0f;
  if (AudioManager* manager = switches->audioManager.Get()) {
    if (manager->sfxManager) {
      SetPlayerVolume(manager->sfxManager->audiosource.Get(), volume);
    }
    if (manager->bgmManager) {
      SetPlayerVolume(manager->bgmManager->audiosource.Get(), volume);
    }
  }
  if (switches->onSound.listenerCount() > 0) {
    switches->onSound.Invoke(value);
  }
}

void AudioManager::Switch() {
  SetSoundOn(!SoundOn());
}

namespace {

AudioManager* RunningManager() {
  const SoundSwitches* switches = SoundSwitches::Running();
  return switches != nullptr ? switches->audioManager.Get() : nullptr;
}

}  // namespace

void AudioManager::PlaySFX(int index) {
  if (AudioManager* manager = RunningManager(); manager != nullptr && manager->sfxManager) {
    manager->sfxManager->PlayClip(index);
  }
}

void AudioManager::PlayBgm(int index) {
  if (AudioManager* manager = RunningManager(); manager != nullptr && manager->bgmManager) {
    manager->bgmManager->PlayBgm(index);
  }
}

void AudioManager::BindEvent(sw::Object* target, std::function<void(bool)> actionEvent) {
  if (SoundSwitches* switches = SoundSwitches::Running()) {
    switches->onSound.AddListener(target, std::move(actionEvent));
    switches->onSound.Invoke(switches->soundOn);
  }
}

void AudioManager::Awake() {
  scene().System<SoundSwitches>().audioManager = this;
  // Anything stored but 1 means off.
  SetSoundOn(sw::Prefs::GetInt("SoundOn", 1) == 1);
}
