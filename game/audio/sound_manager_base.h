#pragma once

#include <cstdint>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "game/framework/manager_base.h"

// Which kind of sound player a SoundManagerBase is.
enum class AudioType : int32_t { BGM = 0, SFX = 1 };

// The base of the two sound players. T is the concrete player, so that each player class has
// its own Instance: the first player of that class created in the running scene, as long as it
// lives (kept by the scene, SceneManagers).
template <class T>
class SoundManagerBase : public sw::Component {
 public:
  // The players take their sources before the sound manager, which sets their volumes, wakes.
  static constexpr int kExecutionOrder = -50;

  sw::Ref<sw::AudioSource> audiosource;

  static T* Instance() {
    const sw::Scene* scene = sw::Scene::Running();
    const SceneManagers* managers = scene != nullptr ? scene->FindSystem<SceneManagers>() : nullptr;
    return managers != nullptr ? static_cast<T*>(managers->Get(typeid(T))) : nullptr;
  }

  void Awake() override { Init(); }

 protected:
  // The creation-time set-up; the players override it and run this first.
  virtual void Init() {
    // NOTE: the players are meant to survive scene changes; our game runs one scene for the
    // whole process, so nothing needs marking.
    if (auto* own = this->gameObject().template GetComponent<sw::AudioSource>()) {
      audiosource = own;
    }
    if (!audiosource) {
      // A player without a source would have nothing to play on; give it one rather than fail.
      audiosource = this->gameObject().template AddComponent<sw::AudioSource>();
    }
    SceneManagers& managers = this->scene().template System<SceneManagers>();
    if (managers.Get(typeid(T)) == nullptr) {
      managers.Set(typeid(T), this);
    }
  }

  AudioType type = AudioType::BGM;
};
