#pragma once

#include <cstdint>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

// Which kind of sound player a SoundManagerBase is.
enum class AudioType : int32_t { BGM = 0, SFX = 1 };

// The base of the two sound players. T is the concrete player, so that each player class has
// its own Instance: the first player of that class created, as long as it lives.
template <class T>
class SoundManagerBase : public sw::Component {
 public:
  // The players take their sources before the sound manager, which sets their volumes, wakes.
  static constexpr int kExecutionOrder = -50;

  sw::Ref<sw::AudioSource> audiosource;

  static T* Instance() { return _instance.Get(); }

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
    if (!_instance) {
      _instance = static_cast<T*>(this);
    }
  }

  AudioType type = AudioType::BGM;

 private:
  static inline sw::Ref<T> _instance;
};
