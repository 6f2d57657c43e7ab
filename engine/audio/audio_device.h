#pragma once

#include <cstdint>
#include <string>

namespace sw {

class AudioClip;

// The sound output under every AudioSource: SDL2_mixer on a real device, or on SDL's dummy
// driver when no device can be opened, or a null output for headless runs, which open no device
// at all. It opens itself on first use. Each play gets a voice: a mixer channel and the
// generation of that channel's use, so a voice that has ended never touches the sound that
// reuses its channel.
//
// The mixer's output opens held: silent until Release, which the scene's audio calls at the end
// of each frame. Sounds that start while a scene wakes, before its components have set their
// volumes (the music starts before the sound switch mutes it), are therefore never heard with
// the volume they had for that moment.
class AudioDevice {
 public:
  enum class Output { Mixer, Null };

  struct Voice {
    int channel = -1;
    uint32_t generation = 0;
    explicit operator bool() const { return channel >= 0; }
  };

  // Opens the output if needed and says which one plays.
  static Output output();
  // The SDL audio driver in use ("pulseaudio", "dummy"), empty for the null output.
  static const std::string& driverName();
  // Mixer channels allocated so far; more are added whenever all are busy.
  static int channelCount();

  static Voice Play(const AudioClip& clip, bool loop, float volume);
  static void SetVolume(Voice voice, float volume);
  static void Stop(Voice voice);
  static bool IsPlaying(Voice voice);
  // Stops every voice of a clip that is going away and frees what the mixer holds of it.
  static void Forget(const AudioClip& clip);

  // Lets the held output be heard (once the volumes of the first frame are set); then no-op.
  static void Release();
  static bool held();

  // Pauses every voice where it is (music and effects), or lets them go on, as the app goes to
  // the background and comes back. The null output plays on game time, which stops by itself.
  static void SetPaused(bool paused);
  static bool paused();

  // Closes the output; the next use opens it again (tests switch outputs this way).
  static void Close();
  // Whether the output is open now (it opens on first use).
  static bool isOpen();
};

}  // namespace sw
