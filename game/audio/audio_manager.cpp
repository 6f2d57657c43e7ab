#include "game/audio/audio_manager.h"

#include "engine/data/component_fields.h"
#include "engine/prefs/prefs.h"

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

void AudioManager::SetSoundOn(bool value) {
  _soundon = value;
  sw::Prefs::SetInt("SoundOn", value ? 1 : 0);
  const float volume = value ? 1.0f : 0.0f;
  if (AudioManager* manager = Instance.Get()) {
    if (manager->sfxManager) {
      SetPlayerVolume(manager->sfxManager->audiosource.Get(), volume);
    }
    if (manager->bgmManager) {
      SetPlayerVolume(manager->bgmManager->audiosource.Get(), volume);
    }
  }
  if (OnSwitch.listenerCount() > 0) {
    OnSwitch.Invoke(value);
  }
}

void AudioManager::Switch() {
  SetSoundOn(!_soundon);
}

void AudioManager::PlaySFX(int index) {
  if (AudioManager* manager = Instance.Get(); manager != nullptr && manager->sfxManager) {
    manager->sfxManager->PlayClip(index);
  }
}

void AudioManager::PlayBgm(int index) {
  if (AudioManager* manager = Instance.Get(); manager != nullptr && manager->bgmManager) {
    manager->bgmManager->PlayBgm(index);
  }
}

void AudioManager::BindEvent(sw::Object* target, std::function<void(bool)> actionEvent) {
  OnSwitch.AddListener(target, std::move(actionEvent));
  OnSwitch.Invoke(_soundon);
}

void AudioManager::Awake() {
  Instance = this;
  // Anything stored but 1 means off.
  SetSoundOn(sw::Prefs::GetInt("SoundOn", 1) == 1);
}
