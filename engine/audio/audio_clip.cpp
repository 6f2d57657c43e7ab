#include "engine/audio/audio_clip.h"

#include <cstdio>
#include <map>

#include "engine/audio/audio_device.h"
#include "engine/audio/builtin_clips.h"

namespace sw {
namespace {

std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Table() {
  static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> table;
  return table;
}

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

void AudioClipTable::Add(std::shared_ptr<AudioClip> clip) {
  if (clip) {
    const std::string name = clip->name();
    Table()[name] = std::move(clip);
  }
}

std::shared_ptr<AudioClip> AudioClipTable::Find(std::string_view name) {
  auto& table = Table();
  auto found = table.find(name);
  if (found != table.end()) {
    return found->second;
  }
  std::shared_ptr<AudioClip> builtin = BuiltinClips::Make(name);
  if (builtin) {
    table.emplace(std::string(name), builtin);
  }
  return builtin;
}

void AudioClipTable::Clear() {
  Table().clear();
}

}  // namespace sw
