/*
 * Carries one on/off state from the settings store to the scene's SoundSwitches, the volumes of
 * both players and the onSound listeners. Awake first puts the manager into SoundSwitches, because
 * the static calls reach the players only through that reference. Without a running scene, the
 * calls that name none do nothing, and SoundOn answers false.
 */
#include "game/audio/audio_manager.h"

#include <utility>

#include "engine/core/scene.h"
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
  sw::Scene* scene = sw::Scene::Running();
  return scene != nullptr && SoundOn(*scene);
}

bool AudioManager::SoundOn(sw::Scene& scene) {
  return scene.System<SoundSwitches>().soundOn;
}

void AudioManager::SetSoundOn(bool value) {
  if (sw::Scene* scene = sw::Scene::Running()) {
    SetSoundOn(*scene, value);
  }
}

void AudioManager::SetSoundOn(sw::Scene& scene, bool value) {
  SoundSwitches& switches = scene.System<SoundSwitches>();
  // Set before the listeners run, so a listener that asks SoundOn for this scene gets the new
  // value.
  switches.soundOn = value;
  sw::Prefs::SetInt("SoundOn", value ? 1 : 0);
  const float volume = value ? 1.0f : 0.0f;
  if (AudioManager* manager = switches.audioManager.Get()) {
    if (manager->sfxManager) {
      SetPlayerVolume(manager->sfxManager->audiosource.Get(), volume);
    }
    if (manager->bgmManager) {
      SetPlayerVolume(manager->bgmManager->audiosource.Get(), volume);
    }
  }
  if (switches.onSound.listenerCount() > 0) {
    switches.onSound.Invoke(value);
  }
}

void AudioManager::Switch() {
  if (sw::Scene* scene = sw::Scene::Running()) {
    Switch(*scene);
  }
}

void AudioManager::Switch(sw::Scene& scene) {
  SetSoundOn(scene, !SoundOn(scene));
}

void AudioManager::PlaySFX(int index) {
  if (sw::Scene* scene = sw::Scene::Running()) {
    PlaySFX(*scene, index);
  }
}

void AudioManager::PlaySFX(sw::Scene& scene, int index) {
  // The switch isn't checked here: muting rests on the volume that SetSoundOn gave the player's
  // source.
  if (AudioManager* manager = scene.System<SoundSwitches>().audioManager.Get();
      manager != nullptr && manager->sfxManager) {
    manager->sfxManager->PlayClip(index);
  }
}

void AudioManager::PlayBgm(int index) {
  const sw::Scene* scene = sw::Scene::Running();
  // FindSystem gives a pointer that is tested for null, so a scene without SoundSwitches plays
  // nothing.
  const SoundSwitches* switches = scene != nullptr ? scene->FindSystem<SoundSwitches>() : nullptr;
  if (AudioManager* manager = switches != nullptr ? switches->audioManager.Get() : nullptr;
      manager != nullptr && manager->bgmManager) {
    manager->bgmManager->PlayBgm(index);
  }
}

void AudioManager::BindEvent(sw::Object* target, std::function<void(bool)> actionEvent) {
  if (sw::Scene* scene = sw::Scene::Running()) {
    BindEvent(*scene, target, std::move(actionEvent));
  }
}

void AudioManager::BindEvent(sw::Scene& scene, sw::Object* target,
                             std::function<void(bool)> actionEvent) {
  SoundSwitches& switches = scene.System<SoundSwitches>();
  switches.onSound.AddListener(target, std::move(actionEvent));
  // Earlier listeners are called again with an unchanged value, so a handler must take it as the
  // state and not as a toggle.
  switches.onSound.Invoke(switches.soundOn);
}

void AudioManager::Awake() {
  scene().System<SoundSwitches>().audioManager = this;
  // Anything stored but 1 means off.
  SetSoundOn(scene(), sw::Prefs::GetInt("SoundOn", 1) == 1);
}
