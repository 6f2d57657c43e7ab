#include "game/audio/game_sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/audio/audio_clip.h"
#include "engine/audio/synth.h"

namespace {

using sw::AudioClip;
using sw::Synth;

constexpr float kTwoPi = Synth::kTwoPi;
// Loudest sample of every clip: -1 dBFS, so the mixer has headroom when sounds overlap.
constexpr float kPeak = 0.89f;

float Attack(float t, float seconds) {
  return t < seconds ? t / seconds : 1.0f;
}

// Holds for `length`, then falls to silence over `release`.
float Gate(float t, float length, float release) {
  return t <= length ? 1.0f : std::max(0.0f, 1.0f - (t - length) / release);
}

// A state-variable filter, for band-passed and high-passed noise.
struct Filter {
  float coefficient = 0.0f;
  float damping = 1.0f;
  float low = 0.0f;
  float band = 0.0f;

  Filter(float hz, float damp) : damping(damp) { SetCutoff(hz); }
  void SetCutoff(float hz) {
    coefficient = 2.0f * std::sin(3.14159265f * std::min(hz, Synth::kRate / 6.0f) / Synth::kRate);
  }
  // Returns the band-pass output; `high` gets the high-pass one.
  float Step(float x, float* high = nullptr) {
    low += coefficient * band;
    const float h = x - low - damping * band;
    band += coefficient * h;
    if (high != nullptr) {
      *high = h;
    }
    return band;
  }
};

// A struck bar: the fundamental rings, the bright overtones die fast.
void Marimba(Synth& s, float start, float note, float gain, float pan, float ring = 0.45f) {
  const float hz = Synth::MidiToHz(note);
  s.Render(start, 1.4f, pan, [=](float t) {
    const float body = std::sin(kTwoPi * hz * t) * std::exp(-t / ring);
    const float over = 0.35f * std::sin(kTwoPi * 4.0f * hz * t) * std::exp(-t / 0.05f);
    const float tick = 0.08f * std::sin(kTwoPi * 9.9f * hz * t) * std::exp(-t / 0.015f);
    return gain * Attack(t, 0.002f) * (body + over + tick) * Gate(t, 1.2f, 0.2f);
  });
}

// A soft, rounded square wave (odd harmonics falling off fast), for leads and fanfares.
void SoftSquare(Synth& s, float start, float note, float length, float gain, float pan,
                float vibrato = 0.0f) {
  const float hz = Synth::MidiToHz(note);
  s.Render(start, length + 0.08f, pan, [=](float t) {
    const float wobble = vibrato * std::sin(kTwoPi * 5.5f * t) * std::min(1.0f, t / 0.3f);
    const float phase = kTwoPi * hz * t + wobble;
    float v = 0.0f;
    for (int k = 1; k <= 7; k += 2) {
      v += std::sin(phase * k) / static_cast<float>(k * k);
    }
    return gain * v * Attack(t, 0.01f) * Gate(t, length, 0.08f);
  });
}

void Sine(Synth& s, float start, float note, float length, float gain, float pan) {
  const float hz = Synth::MidiToHz(note);
  s.Render(start, length + 0.06f, pan, [=](float t) {
    return gain * std::sin(kTwoPi * hz * t) * Attack(t, 0.02f) * Gate(t, length, 0.06f);
  });
}

void Bass(Synth& s, float start, float note, float length, float gain) {
  const float hz = Synth::MidiToHz(note);
  s.Render(start, length + 0.05f, 0.0f, [=](float t) {
    const float p = kTwoPi * hz * t;
    const float v = std::sin(p) + 0.3f * std::sin(2.0f * p) + 0.1f * std::sin(3.0f * p);
    const float body = 0.7f + 0.3f * std::exp(-t / 0.12f);
    return gain * v * body * Attack(t, 0.005f) * Gate(t, length, 0.05f);
  });
}

void Kick(Synth& s, float start, float gain) {
  s.Render(start, 0.35f, 0.0f, [=](float t) {
    const float phase = kTwoPi * (50.0f * t + 100.0f * 0.03f * (1.0f - std::exp(-t / 0.03f)));
    return gain * std::sin(phase) * std::exp(-t / 0.12f) * Attack(t, 0.001f) * Gate(t, 0.3f, 0.05f);
  });
}

void Clap(Synth& s, float start, float gain) {
  Filter filter(1500.0f, 0.9f);
  s.Render(start, 0.25f, 0.0f, [&s, filter, gain](float t) mutable {
    // Three quick bursts, then the tail: hands are never quite together.
    const float bursts = t < 0.03f ? 0.6f + 0.4f * std::exp(-std::fmod(t, 0.01f) / 0.002f) : 1.0f;
    const float env = bursts * std::exp(-t / 0.055f) * Gate(t, 0.2f, 0.05f);
    const float snap = 0.3f * std::sin(kTwoPi * 190.0f * t) * std::exp(-t / 0.02f);
    return gain * (filter.Step(s.Noise()) * 1.5f * env + snap);
  });
}

void Hat(Synth& s, float start, float gain, float pan) {
  Filter filter(7000.0f, 1.2f);
  s.Render(start, 0.09f, pan, [&s, filter, gain](float t) mutable {
    float high = 0.0f;
    filter.Step(s.Noise(), &high);
    return gain * high * std::exp(-t / 0.022f) * Gate(t, 0.07f, 0.02f);
  });
}

// The tune: I-V-vi-IV twice (the second time ending on V, which leads back into the start) at
// 124 beats a minute. Melody on a marimba doubled by a soft whistle, off-beat nylon strums, a
// bouncing bass, kick, clap and hats. Everything that rings past the end wraps to the start.
std::shared_ptr<AudioClip> Music() {
  constexpr float kEighth = 60.0f / 124.0f / 2.0f;
  constexpr int kBars = 8;
  Synth mix(kBars * 8 * kEighth, true);
  Synth melody(mix.seconds(), true);

  struct Note {
    int pitch;  // MIDI note, -1 a rest
    int eighths;
  };
  const std::vector<std::vector<Note>> tune = {
      {{64, 2}, {67, 1}, {64, 1}, {60, 2}, {55, 2}},
      {{62, 2}, {67, 1}, {62, 1}, {59, 2}, {-1, 1}, {62, 1}},
      {{60, 2}, {64, 1}, {69, 1}, {67, 2}, {64, 2}},
      {{65, 1}, {64, 1}, {62, 1}, {60, 1}, {57, 2}, {60, 2}},
      {{64, 2}, {67, 1}, {64, 1}, {72, 2}, {67, 2}},
      {{71, 1}, {69, 1}, {67, 1}, {62, 1}, {67, 2}, {-1, 1}, {67, 1}},
      {{69, 2}, {67, 1}, {65, 1}, {64, 2}, {60, 1}, {62, 1}},
      {{62, 1}, {64, 1}, {62, 1}, {59, 1}, {55, 2}, {59, 1}, {62, 1}},
  };
  const int roots[kBars] = {48, 43, 45, 41, 48, 43, 41, 43};
  const std::vector<std::vector<int>> chords = {
      {60, 64, 67, 72}, {59, 62, 67, 71}, {57, 60, 64, 69}, {57, 60, 65, 69},
      {60, 64, 67, 72}, {59, 62, 67, 71}, {57, 60, 65, 69}, {59, 62, 67, 71},
  };

  for (int bar = 0; bar < kBars; ++bar) {
    const float barStart = bar * 8 * kEighth;

    int position = 0;
    for (const Note& note : tune[bar]) {
      const float at = barStart + position * kEighth;
      if (note.pitch >= 0) {
        Marimba(melody, at, note.pitch + 12.0f, 0.32f, 0.1f);
        Sine(melody, at, note.pitch + 12.0f, note.eighths * kEighth * 0.85f, 0.06f, 0.1f);
      }
      position += note.eighths;
    }

    for (int strum : {1, 3, 5, 7}) {
      const float at = barStart + strum * kEighth;
      int string = 0;
      for (int pitch : chords[bar]) {
        mix.Pluck(at + 0.008f * string, Synth::MidiToHz(static_cast<float>(pitch)), 0.4f, 0.12f,
                  -0.35f + 0.1f * string);
        ++string;
      }
    }

    const int root = roots[bar];
    const struct {
      int at, interval, length;
    } bass[] = {{0, 0, 2}, {2, 12, 1}, {3, 0, 1}, {4, 7, 2}, {6, 12, 1}, {7, 7, 1}};
    for (const auto& b : bass) {
      Bass(mix, barStart + b.at * kEighth, static_cast<float>(root + b.interval),
           b.length * kEighth * 0.85f, 0.34f);
    }

    for (int beat : {0, 4}) {
      Kick(mix, barStart + beat * kEighth, 0.55f);
    }
    if (bar == kBars - 1) {
      Kick(mix, barStart + 6 * kEighth, 0.4f);
      Kick(mix, barStart + 7 * kEighth, 0.45f);
    }
    for (int beat : {2, 6}) {
      Clap(mix, barStart + beat * kEighth, 0.2f);
    }
    for (int e = 0; e < 8; ++e) {
      Hat(mix, barStart + e * kEighth, e % 2 == 1 ? 0.09f : 0.05f, 0.3f);
    }
  }

  melody.MixInto(mix, 1.0f);
  melody.EchoInto(mix, 3.0f * kEighth, 0.45f, 3, 0.6f);
  // Mastered about 4 dB under the effects: music plays all the time, effects must cut through.
  return std::make_shared<AudioClip>("music", mix.Finish(0.6f));
}

// A short wooden tick: two damped partials, the upper one gone in a few milliseconds.
std::shared_ptr<AudioClip> Click() {
  Synth s(0.07f, false);
  s.Render(0.0f, 0.07f, 0.0f, [](float t) {
    const float high = std::sin(kTwoPi * 2100.0f * t) * std::exp(-t / 0.004f);
    const float body = 0.8f * std::sin(kTwoPi * 950.0f * t) * std::exp(-t / 0.012f);
    return Attack(t, 0.0007f) * (high + body);
  });
  return std::make_shared<AudioClip>("click", s.Finish(0.7f));
}

// An axe in wood: a band of noise for the bite, a low falling thump for the trunk.
std::shared_ptr<AudioClip> Chop() {
  Synth s(0.28f, false);
  Filter filter(900.0f, 0.6f);
  s.Render(0.0f, 0.28f, 0.0f, [&s, filter](float t) mutable {
    const float bite = filter.Step(s.Noise()) * 2.0f * std::exp(-t / 0.025f);
    const float phase = kTwoPi * (90.0f * t + 60.0f * 0.04f * (1.0f - std::exp(-t / 0.04f)));
    const float thump = std::sin(phase) * std::exp(-t / 0.07f);
    const float crack = 0.4f * s.Noise() * std::exp(-t / 0.004f);
    return Attack(t, 0.001f) * (bite + thump + crack);
  });
  return std::make_shared<AudioClip>("chop", s.Finish(kPeak));
}

// A quick rising blip.
std::shared_ptr<AudioClip> Pickup() {
  Synth s(0.22f, false);
  s.Render(0.0f, 0.22f, 0.0f, [](float t) {
    // The pitch climbs from 700 to 1400 Hz; the phase is the integral of that sweep.
    const float k = std::log(2.0f) / 0.12f;
    const float phase = kTwoPi * 700.0f * (std::exp(k * t) - 1.0f) / k;
    const float v = std::sin(phase) + 0.25f * std::sin(2.0f * phase);
    return v * Attack(t, 0.004f) * std::exp(-t / 0.05f);
  });
  return std::make_shared<AudioClip>("pickup", s.Finish(0.75f));
}

std::shared_ptr<AudioClip> Deliver() {
  Synth s(0.9f, false);
  Marimba(s, 0.0f, 79.0f, 0.8f, -0.1f, 0.2f);
  Marimba(s, 0.065f, 84.0f, 1.0f, 0.1f, 0.25f);
  return std::make_shared<AudioClip>("deliver", s.Finish(0.8f));
}

// A bright rising arpeggio with an echo: the stack just grew.
std::shared_ptr<AudioClip> Gate() {
  Synth dry(1.4f, false);
  const float notes[] = {72.0f, 76.0f, 79.0f, 84.0f};
  for (int i = 0; i < 4; ++i) {
    Marimba(dry, 0.055f * i, notes[i], 0.8f, -0.3f + 0.2f * i, 0.3f);
    Sine(dry, 0.055f * i, notes[i] + 12.0f, 0.05f, 0.15f, 0.0f);
  }
  Synth s(1.4f, false);
  dry.MixInto(s, 1.0f);
  dry.EchoInto(s, 0.12f, 0.4f, 3, 0.7f);
  return std::make_shared<AudioClip>("gate", s.Finish(kPeak));
}

// A fanfare: a rising C major arpeggio, then the full chord held over a low C.
std::shared_ptr<AudioClip> Win() {
  Synth s(1.9f, false);
  const float notes[] = {60.0f, 64.0f, 67.0f, 72.0f};
  for (int i = 0; i < 4; ++i) {
    SoftSquare(s, 0.12f * i, notes[i], 0.11f, 0.35f, -0.2f + 0.13f * i);
    Marimba(s, 0.12f * i, notes[i] + 12.0f, 0.3f, 0.0f);
  }
  const float chordAt = 0.5f;
  for (float n : {60.0f, 64.0f, 67.0f, 72.0f}) {
    SoftSquare(s, chordAt, n, 1.0f, 0.22f, (n - 66.0f) / 12.0f, 0.04f);
  }
  Bass(s, chordAt, 36.0f, 1.0f, 0.5f);
  Marimba(s, chordAt, 84.0f, 0.35f, 0.2f, 0.6f);
  Marimba(s, chordAt + 0.03f, 88.0f, 0.25f, -0.2f, 0.6f);
  return std::make_shared<AudioClip>("win", s.Finish(kPeak));
}

// A falling "wah-wah": three steps down and a last, wobbling note.
std::shared_ptr<AudioClip> Lose() {
  Synth s(1.6f, false);
  const float notes[] = {67.0f, 66.0f, 65.0f};
  for (int i = 0; i < 3; ++i) {
    SoftSquare(s, 0.28f * i, notes[i] - 12.0f, 0.22f, 0.5f, 0.0f);
  }
  SoftSquare(s, 0.84f, 52.0f, 0.6f, 0.5f, 0.0f, 0.35f);
  Bass(s, 0.84f, 40.0f, 0.6f, 0.25f);
  return std::make_shared<AudioClip>("lose", s.Finish(0.45f));
}

// The classic two-note coin: a short B, then a ringing E a fourth above.
std::shared_ptr<AudioClip> Coin() {
  Synth s(0.5f, false);
  SoftSquare(s, 0.0f, 83.0f, 0.06f, 0.5f, 0.0f);
  const float hz = Synth::MidiToHz(88.0f);
  s.Render(0.065f, 0.43f, 0.0f, [hz](float t) {
    const float p = kTwoPi * hz * t;
    const float v = std::sin(p) + std::sin(3.0f * p) / 9.0f + std::sin(5.0f * p) / 25.0f;
    return 0.5f * v * Attack(t, 0.002f) * std::exp(-t / 0.12f);
  });
  return std::make_shared<AudioClip>("coin", s.Finish(0.75f));
}

// A bowstring twang and the whoosh of the arrow: noise through a rising band-pass.
std::shared_ptr<AudioClip> Arrow() {
  Synth s(0.4f, false);
  Filter filter(400.0f, 0.5f);
  s.Render(0.0f, 0.4f, 0.0f, [&s, filter](float t) mutable {
    filter.SetCutoff(400.0f + 2600.0f * (t / 0.4f));
    const float swell = std::sin(3.14159265f * std::min(1.0f, t / 0.4f));
    const float whoosh = filter.Step(s.Noise()) * 1.2f * swell * swell;
    const float twang = 0.6f * std::sin(kTwoPi * 220.0f * t) * std::exp(-t / 0.03f);
    return Attack(t, 0.001f) * (whoosh + twang);
  });
  return std::make_shared<AudioClip>("arrow", s.Finish(0.7f));
}

struct Builtin {
  const char* name;
  std::shared_ptr<AudioClip> (*make)();
};

const Builtin kBuiltins[] = {
    {"music", Music}, {"click", Click}, {"chop", Chop}, {"pickup", Pickup}, {"deliver", Deliver},
    {"gate", Gate},   {"win", Win},     {"lose", Lose}, {"coin", Coin},     {"arrow", Arrow},
};

}  // namespace

void RegisterGameSounds(sw::AudioClips& clips) {
  for (const Builtin& b : kBuiltins) {
    clips.Register(b.name, b.make);
  }
}
