#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// A sound in memory: interleaved 16-bit stereo samples at the mixer's rate. The samples never
// change after the clip is made, so the mixer may read them while the clip lives. Clips are
// shared: scene data names them, and the table hands out the engine's built-in clips on first
// request.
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

  // Writes the clip as a 16-bit PCM WAV file (for listening and measuring).
  bool SaveWav(const std::string& path, std::string* error) const;

 private:
  std::string _name;
  std::vector<int16_t> _samples;
};

// The named clips of the game. Find makes a built-in clip on first request.
class AudioClipTable {
 public:
  static void Add(std::shared_ptr<AudioClip> clip);
  static std::shared_ptr<AudioClip> Find(std::string_view name);
  static void Clear();
};

}  // namespace sw
