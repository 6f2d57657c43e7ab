/*
 * Turns a scene object's clip, volume and loop values into voices on AudioDevice. The source's own
 * clip has a single voice, which Play replaces, while each one-shot keeps its voice and its scale
 * in a list. Volume changes reach sounding voices through ApplyVolume, run from SetVolume, from
 * LateUpdate and before a one-shot starts. Enabling the source also asks the scene for the frame
 * system that releases the held output.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip_codec.h"
#include "engine/core/scene.h"
#include "engine/core/scene_system.h"
#include "engine/core/time.h"
#include "engine/fields/component_fields.h"

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume, {.min = 0, .max = 1})
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake);
  return true;
}();

// Lets the held output be heard at the end of a frame, once every source has set its volume.
class AudioFrame : public SceneSystem {
 public:
  explicit AudioFrame(Scene& scene) : SceneSystem(scene) {}
  void EndFrame() override { AudioDevice::Release(); }
};

}  // namespace

// A copy plays nothing yet: voices belong to the original.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      volume(other.volume),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      _appliedVolume(other.volume) {}

AudioSource::~AudioSource() {
  StopAll();
}

void AudioSource::Play() {
  AudioDevice::Stop(_voice);
  _voice = {};
  // Holds the clip that was started, so time() keeps measuring against it even when `clip` is
  // reassigned during the play.
  _playingClip = clip;
  if (!clip) {
    return;
  }
  _appliedVolume = volume;
  _voice = AudioDevice::Play(*clip, loop, volume);
  _startTime = Time::unscaledTime();
}

void AudioSource::Stop() {
  AudioDevice::Stop(_voice);
  _voice = {};
  _playingClip.reset();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot) {
    return;
  }
  // Ended one-shots are pruned only when another starts, so the list may hold finished voices and
  // oneShotCount has to ask the device.
  std::erase_if(_oneShots, [](const OneShot& s) { return !AudioDevice::IsPlaying(s.voice); });
  ApplyVolume();
  const AudioDevice::Voice voice = AudioDevice::Play(*oneShot, false, volume * volumeScale);
  if (voice) {
    _oneShots.push_back({voice, volumeScale});
  }
}

void AudioSource::SetVolume(float newVolume) {
  volume = newVolume;
  ApplyVolume();
}

bool AudioSource::isPlaying() const {
  return AudioDevice::IsPlaying(_voice);
}

float AudioSource::time() const {
  if (!isPlaying() || !_playingClip || _playingClip->length() <= 0.0f) {
    return 0.0f;
  }
  const double elapsed = Time::unscaledTime() - _startTime;
  // Wraps at the clip's length: a looping 2 s clip asked 5 s after Play gives 1.
  return static_cast<float>(std::fmod(elapsed, static_cast<double>(_playingClip->length())));
}

int AudioSource::oneShotCount() const {
  return static_cast<int>(std::count_if(_oneShots.begin(), _oneShots.end(), [](const OneShot& s) {
    return AudioDevice::IsPlaying(s.voice);
  }));
}

void AudioSource::OnEnable() {
  scene().System<AudioFrame>();
  if (playOnAwake && clip) {
    Play();
  }
}

void AudioSource::LateUpdate() {
  ApplyVolume();
}

void AudioSource::OnDisable() {
  StopAll();
}

void AudioSource::ApplyVolume() {
  // Unchanged volume costs no device calls, which matters because LateUpdate comes here every
  // frame.
  if (volume == _appliedVolume) {
    return;
  }
  _appliedVolume = volume;
  AudioDevice::SetVolume(_voice, volume);
  for (const OneShot& s : _oneShots) {
    // A one-shot keeps its own scale: volume 0.5 with scale 0.8 sounds at 0.4.
    AudioDevice::SetVolume(s.voice, volume * s.volumeScale);
  }
}

void AudioSource::StopAll() {
  Stop();
  for (const OneShot& s : _oneShots) {
    AudioDevice::Stop(s.voice);
  }
  _oneShots.clear();
}

}  // namespace sw
