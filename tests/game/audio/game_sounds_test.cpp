#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/core/scene.h"
#include "game/audio/game_sounds.h"

namespace sw {
namespace {

struct Levels {
  float peak = 0.0f;
  float rms = 0.0f;
  float edge = 0.0f;         // loudest of the first and last frames
  float seam = 0.0f;         // the jump from the last frame to the first
  float typicalStep = 0.0f;  // mean sample-to-sample change
};

Levels Measure(const AudioClip& clip) {
  const auto& s = clip.samples();
  Levels levels;
  double sum = 0.0;
  double steps = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float v = std::abs(s[i] / 32768.0f);
    levels.peak = std::max(levels.peak, v);
    sum += double(v) * v;
    if (i >= 2) {
      steps += std::abs(s[i] - s[i - 2]) / 32768.0;
    }
  }
  const size_t n = s.size();
  levels.rms = static_cast<float>(std::sqrt(sum / n));
  levels.edge =
      std::max({std::abs(s[0]), std::abs(s[1]), std::abs(s[n - 2]), std::abs(s[n - 1])}) / 32768.0f;
  levels.seam = std::max(std::abs(s[0] - s[n - 2]), std::abs(s[1] - s[n - 1])) / 32768.0f;
  levels.typicalStep = static_cast<float>(steps / (n - 2));
  return levels;
}

TEST(GameSoundsTest, EverySoundIsAudibleNeverClipsAndNeverClicks) {
  Scene scene;
  AudioClips& clips = scene.System<AudioClips>();
  RegisterGameSounds(clips);
  const struct {
    const char* name;
    float minSeconds;
    float maxSeconds;
  } cases[] = {
      {"music", 15.0f, 16.0f}, {"click", 0.03f, 0.15f}, {"chop", 0.1f, 0.5f},
      {"pickup", 0.1f, 0.4f},  {"deliver", 0.2f, 1.0f}, {"gate", 0.3f, 1.5f},
      {"win", 1.0f, 2.5f},     {"lose", 0.8f, 2.0f},    {"coin", 0.2f, 0.6f},
      {"arrow", 0.2f, 0.6f},
  };
  ASSERT_EQ(clips.Names().size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<AudioClip> clip = clips.Find(c.name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), c.name);
    EXPECT_GE(clip->length(), c.minSeconds);
    EXPECT_LE(clip->length(), c.maxSeconds);
    const Levels levels = Measure(*clip);
    EXPECT_GT(levels.peak, 0.4f);
    EXPECT_LE(levels.peak, 0.9f);  // at least 1 dB of headroom
    EXPECT_GT(levels.rms, 0.04f);
    if (std::string_view(c.name) == "music") {
      // The loop point is no louder a jump than the music's ordinary sample steps.
      EXPECT_LT(levels.seam, 4.0f * levels.typicalStep);
    } else {
      EXPECT_LT(levels.edge, 0.001f);  // starts and ends in silence
    }
  }
}

}  // namespace
}  // namespace sw
