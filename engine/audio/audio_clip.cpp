/*
 * Holds a sound's samples and the registry that makes named clips on request. Register stores a
 * maker; Find runs it when no clip is held yet and shares the result.
 */
#include "engine/audio/audio_clip.h"

#include "engine/audio/audio_device.h"

namespace sw {

AudioClip::AudioClip(std::string name, std::vector<int16_t> interleavedStereo)
    : _name(std::move(name)), _samples(std::move(interleavedStereo)) {
  // Fills up a half frame with silence: 5 samples become 6, or 3 stereo frames.
  if (_samples.size() % kChannels != 0) {
    _samples.push_back(0);
  }
}

AudioClip::~AudioClip() {
  // The device's chunk points at _samples, so it must go before they are freed.
  AudioDevice::Forget(*this);
}

AudioClips::Entry& AudioClips::EntryFor(std::string_view name) {
  for (Entry& entry : _entries) {
    if (entry.name == name) {
      return entry;
    }
  }
  return _entries.emplace_back(Entry{std::string(name), nullptr, nullptr});
}

void AudioClips::Register(std::string_view name, Maker make) {
  Entry& entry = EntryFor(name);
  entry.make = std::move(make);
  entry.clip = nullptr;
}

std::shared_ptr<AudioClip> AudioClips::Find(std::string_view name) {
  for (Entry& entry : _entries) {
    if (entry.name == name) {
      if (!entry.clip && entry.make) {
        // The maker must not register a new name: growing _entries would leave entry dangling.
        entry.clip = entry.make();
      }
      return entry.clip;
    }
  }
  return nullptr;
}

std::vector<std::string> AudioClips::Names() const {
  std::vector<std::string> names;
  names.reserve(_entries.size());
  for (const Entry& entry : _entries) {
    names.push_back(entry.name);
  }
  return names;
}

}  // namespace sw
