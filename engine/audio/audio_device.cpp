#include "engine/audio/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#if defined(__unix__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "engine/audio/audio_clip.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace sw {
namespace {

// Enough for every effect of a busy moment; more are added when all are busy.
constexpr int kInitialChannels = 32;
constexpr int kChunkFrames = 1024;

// A voice of the null output: it "plays" for the clip's length of real time.
struct NullVoice {
  double start = 0.0;
  float length = 0.0f;
  bool loop = false;
  bool stopped = true;
};

struct State {
  bool open = false;
  bool held = false;  // the mixer's output is kept silent until the first frame has run
  bool paused = false;
  AudioDevice::Output output = AudioDevice::Output::Null;
  std::string driver;
  std::vector<uint32_t> generations;  // per channel
  std::vector<NullVoice> nullVoices;  // per channel of the null output
  std::unordered_map<const AudioClip*, Mix_Chunk*> chunks;

  ~State();
};

// NOTE: clips may outlive the device state at process exit (both are statics); a clip that goes
// away after this is set has nothing left to free.
bool gStateGone = false;
// Generations are never reused, not even across a close and reopen.
uint32_t gLastGeneration = 0;

State& S() {
  static State state;
  return state;
}

int ToMixerVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void CloseNow(State& s) {
  if (!s.open) {
    return;
  }
  if (s.output == AudioDevice::Output::Mixer) {
    Mix_HaltChannel(-1);
    for (auto& [clip, chunk] : s.chunks) {
      Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  s.open = false;
  s.held = false;
  s.paused = false;
  s.output = AudioDevice::Output::Null;
  s.driver.clear();
  s.generations.clear();
  s.nullVoices.clear();
  s.chunks.clear();
}

State::~State() {
  CloseNow(*this);
  gStateGone = true;
}

// Keeps what the sound libraries print themselves (ALSA's eight lines about a missing card)
// off the terminal while the output is probed; the outcome is logged in one line of ours.
class QuietStderr {
 public:
#if defined(__unix__) && !defined(__ANDROID__)
  QuietStderr() {
    std::fflush(stderr);
    _saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (_saved >= 0 && null >= 0) {
      ::dup2(null, STDERR_FILENO);
    }
    if (null >= 0) {
      ::close(null);
    }
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (_saved >= 0) {
      ::dup2(_saved, STDERR_FILENO);
      ::close(_saved);
    }
  }

 private:
  int _saved = -1;
#endif
};

bool OpenMixer(std::string* error) {
  const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  // No allowed changes: SDL converts to whatever the hardware wants, so our clips always match
  // the mixer's format.
  if (Mix_OpenAudioDevice(AudioClip::kSampleRate, AUDIO_S16SYS, AudioClip::kChannels, kChunkFrames,
                          nullptr, 0) != 0) {
    *error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(kInitialChannels);
  // NOTE: the scene's sources start as they wake, before the sound switch has set their
  // volumes; nothing is heard until the first frame has run (AudioDevice::Release).
  Mix_MasterVolume(0);
  return true;
}

void Open(State& s) {
  if (s.open) {
    return;
  }
  s.open = true;
  s.output = AudioDevice::Output::Null;
  if (Application::isHeadless()) {
    return;
  }
  static bool toldDummy = false;
  std::string error;
  if (!OpenMixer(&error)) {
    // A machine without a sound card (CI, a server) still runs the mixer, on SDL's dummy driver.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::string dummyError;
    if (!OpenMixer(&dummyError)) {
      Log::Warning("audio: no audio output (" + error + "; dummy driver: " + dummyError +
                   "), sound is off");
      return;
    }
    if (!toldDummy) {
      Log::Info("audio: no sound card (" + error +
                "); the game runs silent, on SDL's dummy driver");
      toldDummy = true;
    }
  }
  s.output = AudioDevice::Output::Mixer;
  s.held = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  s.driver = driver != nullptr ? driver : "";
  if (s.driver == "dummy" && !toldDummy) {
    Log::Info("audio: playing to SDL's dummy driver");
    toldDummy = true;
  }
}

Mix_Chunk* ChunkOf(State& s, const AudioClip& clip) {
  auto found = s.chunks.find(&clip);
  if (found != s.chunks.end()) {
    return found->second;
  }
  // The chunk points at the clip's own samples, which stay put while the clip lives.
  const auto& samples = clip.samples();
  Mix_Chunk* chunk =
      Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(samples.data())),
                        static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  if (chunk != nullptr) {
    s.chunks.emplace(&clip, chunk);
  }
  return chunk;
}

int FreeMixerChannel() {
  const int count = Mix_AllocateChannels(-1);
  for (int channel = 0; channel < count; ++channel) {
    if (Mix_Playing(channel) == 0) {
      return channel;
    }
  }
  // All busy: add as many again. Only this thread starts sounds, so the new ones stay free.
  Mix_AllocateChannels(count * 2);
  return count;
}

int FreeNullChannel(State& s) {
  for (size_t channel = 0; channel < s.nullVoices.size(); ++channel) {
    if (!AudioDevice::IsPlaying({static_cast<int>(channel), s.generations[channel]})) {
      return static_cast<int>(channel);
    }
  }
  s.nullVoices.emplace_back();
  s.generations.push_back(0);
  return static_cast<int>(s.nullVoices.size() - 1);
}

bool Owns(const State& s, AudioDevice::Voice voice) {
  return voice.channel >= 0 && static_cast<size_t>(voice.channel) < s.generations.size() &&
         s.generations[voice.channel] == voice.generation;
}

}  // namespace

AudioDevice::Output AudioDevice::output() {
  Open(S());
  return S().output;
}

const std::string& AudioDevice::driverName() {
  Open(S());
  return S().driver;
}

int AudioDevice::channelCount() {
  State& s = S();
  Open(s);
  if (s.output == Output::Mixer) {
    return Mix_AllocateChannels(-1);
  }
  return static_cast<int>(s.nullVoices.size());
}

AudioDevice::Voice AudioDevice::Play(const AudioClip& clip, bool loop, float volume) {
  State& s = S();
  Open(s);
  if (clip.frameCount() == 0) {
    return {};
  }
  int channel = -1;
  if (s.output == Output::Mixer) {
    Mix_Chunk* chunk = ChunkOf(s, clip);
    if (chunk == nullptr) {
      Log::Warning("audio: cannot load clip " + clip.name() + ": " + Mix_GetError());
      return {};
    }
    channel = FreeMixerChannel();
    // The volume is set before the sound starts, so its first samples are already right.
    Mix_Volume(channel, ToMixerVolume(volume));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
      Log::Warning("audio: cannot play clip " + clip.name() + ": " + Mix_GetError());
      return {};
    }
    if (s.generations.size() <= static_cast<size_t>(channel)) {
      s.generations.resize(channel + 1, 0);
    }
  } else {
    channel = FreeNullChannel(s);
    s.nullVoices[channel] = NullVoice{Time::unscaledTime(), clip.length(), loop, false};
  }
  s.generations[channel] = ++gLastGeneration;
  return {channel, s.generations[channel]};
}

void AudioDevice::SetVolume(Voice voice, float volume) {
  State& s = S();
  if (!s.open || !Owns(s, voice)) {
    return;
  }
  if (s.output == Output::Mixer) {
    Mix_Volume(voice.channel, ToMixerVolume(volume));
  }
}

void AudioDevice::Stop(Voice voice) {
  State& s = S();
  if (!s.open || !Owns(s, voice)) {
    return;
  }
  if (s.output == Output::Mixer) {
    Mix_HaltChannel(voice.channel);
  } else {
    s.nullVoices[voice.channel].stopped = true;
  }
}

bool AudioDevice::IsPlaying(Voice voice) {
  State& s = S();
  if (!s.open || !Owns(s, voice)) {
    return false;
  }
  if (s.output == Output::Mixer) {
    return Mix_Playing(voice.channel) != 0;
  }
  const NullVoice& v = s.nullVoices[voice.channel];
  return !v.stopped && (v.loop || Time::unscaledTime() - v.start < v.length);
}

void AudioDevice::Forget(const AudioClip& clip) {
  if (gStateGone) {
    return;
  }
  State& s = S();
  auto found = s.chunks.find(&clip);
  if (found == s.chunks.end()) {
    return;
  }
  // Freeing a chunk halts every channel that plays it.
  Mix_FreeChunk(found->second);
  s.chunks.erase(found);
}

bool AudioDevice::held() {
  return S().held;
}

void AudioDevice::Release() {
  State& s = S();
  if (s.open && s.held) {
    s.held = false;
    Mix_MasterVolume(MIX_MAX_VOLUME);
  }
}

void AudioDevice::SetPaused(bool paused) {
  State& s = S();
  if (!s.open || s.paused == paused) {
    return;
  }
  s.paused = paused;
  if (s.output == Output::Mixer) {
    if (paused) {
      Mix_Pause(-1);
    } else {
      Mix_Resume(-1);
    }
  }
}

bool AudioDevice::paused() {
  return S().paused;
}

void AudioDevice::Close() {
  CloseNow(S());
}

bool AudioDevice::isOpen() {
  return S().open;
}

}  // namespace sw
