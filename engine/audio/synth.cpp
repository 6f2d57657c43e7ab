/*
 * Sums voices into a stereo float buffer and turns the result into interleaved 16-bit samples.
 * Pluck goes through Render, and Render, EchoInto and MixInto all write through Add, which alone
 * decides what becomes of frames outside the buffer. Nothing is limited while mixing, since Finish
 * scales by the loudest sample at the end. Noise state is shared by successive plucks, so
 * reordering them changes how they sound.
 */
#include "engine/audio/synth.h"

#include <algorithm>

namespace sw {

Synth::Synth(float seconds, bool loops)
    : _left(static_cast<size_t>(std::max(0.0f, seconds) * kRate), 0.0f),
      _right(_left.size(), 0.0f),
      _loops(loops) {}

void Synth::Add(int frame, float left, float right) {
  const int count = frames();
  if (count == 0) {
    return;
  }
  if (frame < 0 || frame >= count) {
    if (!_loops) {
      return;
    }
    // The remainder of a negative number is negative in C++, hence the second step: with 100
    // frames, -30 becomes 70 and 250 becomes 50.
    frame = ((frame % count) + count) % count;
  }
  _left[frame] += left;
  _right[frame] += right;
}

float Synth::Noise() {
  // xorshift32: cheap, and the same sequence every run.
  _noiseState ^= _noiseState << 13;
  _noiseState ^= _noiseState >> 17;
  _noiseState ^= _noiseState << 5;
  return static_cast<float>(_noiseState) / 2147483648.0f - 1.0f;
}

void Synth::Pluck(float start, float hz, float seconds, float gain, float pan) {
  // One period of the note in samples; at least 2, so that each sample has a different neighbour
  // to average with.
  const int period = std::max(2, static_cast<int>(std::lround(kRate / hz)));
  std::vector<float> line(period);
  // A softened noise burst: a brighter burst sounds like steel, this like nylon.
  float smooth = 0.0f;
  for (float& v : line) {
    smooth += 0.5f * (Noise() - smooth);
    v = smooth;
  }
  const int count = static_cast<int>(seconds * kRate);
  const int fade = static_cast<int>(0.01f * kRate);
  int index = 0;
  Render(start, seconds, pan, [&, n = 0](float) mutable {
    const int next = (index + 1) % period;
    const float out = line[index];
    // Averaging neighbours dulls the tone as it rings, and a factor just under one half makes it
    // die away.
    line[index] = 0.4985f * (line[index] + line[next]);
    index = next;
    // Falls linearly to silence over the last 10 ms, so a string still ringing doesn't end in a
    // step.
    const float tail = n > count - fade ? static_cast<float>(count - n) / fade : 1.0f;
    ++n;
    return out * gain * tail;
  });
}

void Synth::EchoInto(Synth& target, float delay, float feedback, int taps, float gain) const {
  const int step = static_cast<int>(delay * kRate);
  float tapGain = gain;
  for (int tap = 1; tap <= taps; ++tap) {
    // Feedback applies from the first repeat: gain 1 and feedback 0.5 give 0.5, then 0.25.
    tapGain *= feedback;
    const bool toLeft = tap % 2 == 1;
    for (int i = 0; i < frames(); ++i) {
      const float mono = 0.5f * (_left[i] + _right[i]) * tapGain;
      target.Add(i + tap * step, toLeft ? mono * 1.3f : mono * 0.5f,
                 toLeft ? mono * 0.5f : mono * 1.3f);
    }
  }
}

void Synth::MixInto(Synth& target, float gain) const {
  for (int i = 0; i < frames(); ++i) {
    target.Add(i, _left[i] * gain, _right[i] * gain);
  }
}

std::vector<int16_t> Synth::Finish(float peak) const {
  float loudest = 0.0f;
  for (int i = 0; i < frames(); ++i) {
    loudest = std::max({loudest, std::abs(_left[i]), std::abs(_right[i])});
  }
  // A silent buffer stays silent instead of dividing by zero.
  const float scale = loudest > 0.0f ? peak / loudest : 0.0f;
  // A one-shot opens in a millisecond (keeping its attack) and closes in four.
  const int fadeIn = _loops ? 0 : std::min(frames() / 2, static_cast<int>(0.001f * kRate));
  // Half the length caps each fade, so the two never overlap in a very short clip; a loop gets
  // none, as a dip would be heard at every turn.
  const int fadeOut = _loops ? 0 : std::min(frames() / 2, static_cast<int>(0.004f * kRate));
  std::vector<int16_t> out(static_cast<size_t>(frames()) * 2);
  for (int i = 0; i < frames(); ++i) {
    float edge = 1.0f;
    if (i < fadeIn) {
      edge = static_cast<float>(i) / fadeIn;
    } else if (i >= frames() - fadeOut) {
      edge = static_cast<float>(frames() - 1 - i) / fadeOut;
    }
    const float k = scale * edge * 32767.0f;
    out[2 * i] = static_cast<int16_t>(std::lround(std::clamp(_left[i] * k, -32767.0f, 32767.0f)));
    out[2 * i + 1] =
        static_cast<int16_t>(std::lround(std::clamp(_right[i] * k, -32767.0f, 32767.0f)));
  }
  return out;
}

}  // namespace sw
