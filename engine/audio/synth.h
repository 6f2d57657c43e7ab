#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace sw {

// A small offline synthesiser: a stereo float buffer that voices are added into, then turned
// into a clip's 16-bit samples. A looping buffer wraps what rings past its end round to its
// start, so the loop point is seamless. Noise is a fixed sequence, so a clip sounds the same on
// every run.
class Synth {
 public:
  static constexpr float kRate = static_cast<float>(AudioClip::kSampleRate);
  static constexpr float kTwoPi = 6.28318530718f;

  Synth(float seconds, bool loops);

  int frames() const { return static_cast<int>(_left.size()); }
  float seconds() const { return static_cast<float>(_left.size()) / kRate; }

  // Adds `signal(t)` (t in seconds from `start`) for `duration` seconds, placed at `pan`
  // (-1 left, 0 centre, 1 right) with equal power.
  template <class F>
  void Render(float start, float duration, float pan, F&& signal) {
    const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
    const float gainLeft = std::cos(angle) * 1.41421356f;
    const float gainRight = std::sin(angle) * 1.41421356f;
    const int first = static_cast<int>(std::lround(start * kRate));
    const int count = static_cast<int>(duration * kRate);
    for (int i = 0; i < count; ++i) {
      const float value = signal(static_cast<float>(i) / kRate);
      Add(first + i, value * gainLeft, value * gainRight);
    }
  }
  // Adds one stereo frame; outside the buffer it wraps when looping, else it is dropped.
  void Add(int frame, float left, float right);

  // White noise in [-1, 1] from the fixed sequence.
  float Noise();
  // A plucked string (Karplus-Strong) of `seconds`, ringing out.
  void Pluck(float start, float hz, float seconds, float gain, float pan);
  // Echoes the whole buffer into `target`: `taps` repeats `delay` seconds apart, each `feedback`
  // times the one before, the repeats alternating left and right.
  void EchoInto(Synth& target, float delay, float feedback, int taps, float gain) const;
  // Adds this buffer into `target` at `gain`.
  void MixInto(Synth& target, float gain) const;

  // Scales the buffer so its loudest sample is `peak` (0..1), fades the ends of a one-shot over
  // a few milliseconds so it never clicks, and converts it to 16-bit samples.
  std::vector<int16_t> Finish(float peak) const;

  static float MidiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

 private:
  std::vector<float> _left;
  std::vector<float> _right;
  bool _loops = false;
  uint32_t _noiseState = 0x12345678u;
};

}  // namespace sw
