#pragma once

#include "engine/core/scene_system.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// A sound in memory: interleaved 16-bit stereo samples at the mixer's rate. The samples never
// change after the clip is made, so the mixer may read them while the clip lives. Clips are
// shared: scene data names them, and a scene's AudioClips hands them out.
class AudioClip {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;

  AudioClip(std::string name, std::vector<int16_t> interleavedStereo);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return _name; }
  const std::vector<int16_t>& samples() const { return _samples; }
  int frameCount() const { return static_cast<int>(_samples.size() / kChannels); }
  // Seconds.
  float length() const { return static_cast<float>(frameCount()) / kSampleRate; }

 private:
  std::string _name;
  std::vector<int16_t> _samples;
};

// The named clips of a scene: clips registered by name that are made on first request (sounds
// synthesised in code). Scene data names its clips here; the game
// registers its own sounds when it sets up a scene. The registry belongs to its scene and goes
// with it.
class AudioClips final : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;
  using Maker = std::function<std::shared_ptr<AudioClip>()>;

  // A clip made by `make` the first time it is asked for. A name registered again takes the new
  // clip.
  void Register(std::string_view name, Maker make);
  // The clip of this name (made now if it was registered and not made yet), or nullptr.
  std::shared_ptr<AudioClip> Find(std::string_view name);
  // Every name, in the order first registered.
  std::vector<std::string> Names() const;

 private:
  struct Entry {
    std::string name;
    Maker make;
    std::shared_ptr<AudioClip> clip;
  };
  Entry& EntryFor(std::string_view name);

  std::vector<Entry> _entries;
};

}  // namespace sw
