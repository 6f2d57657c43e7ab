#include "engine/audio/audio_clip.h"

#include <cstdio>

#include "engine/audio/audio_device.h"

namespace sw {
namespace {

void PutLE(std::vector<unsigned char>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
  }
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<int16_t> interleavedStereo)
    : _name(std::move(name)), _samples(std::move(interleavedStereo)) {
  if (_samples.size() % kChannels != 0) {
    _samples.push_back(0);
  }
}

AudioClip::~AudioClip() {
  AudioDevice::Forget(*this);
}

bool AudioClip::SaveWav(const std::string& path, std::string* error) const {
  const uint32_t dataBytes = static_cast<uint32_t>(_samples.size() * sizeof(int16_t));
  std::vector<unsigned char> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  PutLE(header, 36 + dataBytes, 4);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLE(header, 16, 4);
  PutLE(header, 1, 2);  // PCM
  PutLE(header, kChannels, 2);
  PutLE(header, kSampleRate, 4);
  PutLE(header, kSampleRate * kChannels * 2, 4);
  PutLE(header, kChannels * 2, 2);
  PutLE(header, 16, 2);
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  PutLE(header, dataBytes, 4);
  for (int16_t sample : _samples) {
    PutLE(header, static_cast<uint16_t>(sample), 2);
  }

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot write " + path;
    return false;
  }
  const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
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

void AudioClips::Add(std::shared_ptr<AudioClip> clip) {
  if (clip) {
    Entry& entry = EntryFor(clip->name());
    entry.make = nullptr;
    entry.clip = std::move(clip);
  }
}

std::shared_ptr<AudioClip> AudioClips::Find(std::string_view name) {
  for (Entry& entry : _entries) {
    if (entry.name == name) {
      if (!entry.clip && entry.make) {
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
