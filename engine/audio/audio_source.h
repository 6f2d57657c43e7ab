#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/component.h"

namespace sw {

// Plays sound from a scene object: one clip of its own (Play restarts it; it may loop) and any
// number of one-shots on top. `volume` applies to everything the source plays, the one-shots
// already sounding included; a change takes effect at once through SetVolume, or by the end of
// the frame when the field is written directly. With `playOnAwake` the clip starts each time the
// source is enabled. Disabling or destroying the source silences it.
class AudioSource : public Component {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = true;

  // Starts `clip` from its beginning, stopping what the clip was playing.
  void Play();
  void Stop();
  // Plays `oneShot` once at volume * volumeScale, overlapping whatever the source plays.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
  void SetVolume(float newVolume);

  // Whether the source's own clip is sounding (a muted one counts).
  bool isPlaying() const;
  // Seconds into the clip's current play, 0 when stopped.
  float time() const;
  // One-shots still sounding.
  int oneShotCount() const;

  void OnEnable() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  struct OneShot {
    AudioDevice::Voice voice;
    float volumeScale = 1.0f;
  };

  void ApplyVolume();
  void StopAll();

  AudioDevice::Voice _voice;
  std::shared_ptr<AudioClip> _playingClip;
  double _startTime = 0.0;
  float _appliedVolume = 1.0f;
  std::vector<OneShot> _oneShots;
};

}  // namespace sw
