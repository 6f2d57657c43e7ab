/*
 * Checks audio sources and the output beneath them in two settings. The source tests run headless
 * on the null output, where sound time moves with the frames, so positions and endings can be
 * worked out from frame counts. The mixer tests open SDL's mixer and check its voices, channels
 * and start. The output and the headless flag are shared by the whole process, so both fixtures
 * close the output around each test, and the flag must be set before the next sound opens it
 * again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "support/scene_fixture.h"

namespace sw {
namespace {

// A clip of `seconds` of a quiet tone.
std::shared_ptr<AudioClip> Tone(const char* name, float seconds) {
  // The length is cut to whole frames before it is doubled for two channels, so the count is
  // always even. Dividing the index by 2 below gives both channels of a frame the same value, and
  // the wave repeats every 100 frames.
  std::vector<int16_t> samples(static_cast<size_t>(seconds * AudioClip::kSampleRate) * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>((i / 2) % 100 < 50 ? 800 : -800);
  }
  return std::make_shared<AudioClip>(name, std::move(samples));
}

// Sources on the null output of a headless run, whose voices last their clip's length of real
// frame time, so a test can step through a sound frame by frame.
class AudioSourceTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Closes an output that an earlier test may have left open, so that the next sound chooses one
    // under the headless flag.
    AudioDevice::Close();
    Application::SetHeadless(true);
  }
  void TearDown() override {
    SceneTest::TearDown();
    AudioDevice::Close();
    Application::SetHeadless(false);
  }

  // The object stays inactive while the source is set up, because playOnAwake acts on activation:
  // the clip and the flags must be in place by then.
  AudioSource* MakeSource(std::shared_ptr<AudioClip> clip, bool loop, bool playOnAwake) {
    GameObject* object = scene->CreateGameObject("Source");
    object->SetActive(false);
    auto* source = object->AddComponent<AudioSource>();
    source->clip = std::move(clip);
    source->loop = loop;
    source->playOnAwake = playOnAwake;
    object->SetActive(true);
    return source;
  }
};

TEST_F(AudioSourceTest, AHeadlessRunOpensNoAudioDevice) {
  // Starting a sound first makes the checks below mean something, since by then an output has been
  // chosen.
  auto* source = MakeSource(Tone("tone", 1.0f), false, true);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(AudioDevice::output(), AudioDevice::Output::Null);
  EXPECT_EQ(AudioDevice::driverName(), "");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsTheClipAndAOneOffClipEnds) {
  auto* quiet = MakeSource(Tone("tone", 0.5f), false, false);
  auto* source = MakeSource(Tone("tone", 0.5f), false, true);
  EXPECT_FALSE(quiet->isPlaying());
  EXPECT_TRUE(source->isPlaying());
  // 15 frames of 1/60 s are 0.25 s. The 16 after them make 31 frames, about 0.517 s, which is past
  // the end of the 0.5 s clip; its time then goes back to 0.
  RunFrames(15);
  EXPECT_NEAR(source->time(), 0.25f, 0.001f);
  RunFrames(16);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, ALoopKeepsPlayingAndPlayRestartsFromTheBeginning) {
  auto* source = MakeSource(Tone("tone", 0.5f), true, true);
  RunFrames(45);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.25f, 0.001f);  // 0.75 s into a 0.5 s loop
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, OneShotsOverlapTheClipAndEachOther) {
  auto* source = MakeSource(Tone("music", 2.0f), true, true);
  auto blip = Tone("blip", 0.2f);
  // A blip of 0.2 s lasts 12 frames. The second starts 6 frames after the first, so after 13
  // frames the first is over and the second is 7 frames in. The looping music is not part of the
  // count.
  source->PlayOneShot(blip);
  RunFrames(6);
  source->PlayOneShot(blip);
  EXPECT_EQ(source->oneShotCount(), 2);
  EXPECT_TRUE(source->isPlaying());
  RunFrames(7);  // the first is over
  EXPECT_EQ(source->oneShotCount(), 1);
  // No clip is no sound: the call is ignored and the count stays.
  source->PlayOneShot(nullptr);
  EXPECT_EQ(source->oneShotCount(), 1);
}

TEST_F(AudioSourceTest, DeactivatingASourceSilencesItAndEnablingItStartsItAgain) {
  auto* source = MakeSource(Tone("tone", 2.0f), true, true);
  source->PlayOneShot(Tone("blip", 1.0f));
  // Deactivation ends the looping clip and the one-shot together. Activation then starts the clip
  // from 0 through playOnAwake and does not resume it.
  source->gameObject().SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->oneShotCount(), 0);

  source->gameObject().SetActive(true);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, AnInstantiatedCopyDoesNotShareTheOriginalsVoices) {
  // With playOnAwake off, the copy has no reason of its own to play. If it had taken over the
  // original's voice, it would report playing, and its Stop would silence the original.
  auto* source = MakeSource(Tone("tone", 2.0f), true, false);
  source->Play();
  GameObject* copy = scene->Instantiate(source->gameObject());
  auto* copied = copy->GetComponent<AudioSource>();
  EXPECT_FALSE(copied->isPlaying());
  copied->Stop();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(copied->clip, source->clip);
}

// The mixer itself, on SDL's dummy driver as on a machine without a sound card.
class MixerTest : public ::testing::Test {
 protected:
  // Unlike the source tests, these need the real mixer, so an open null output has to go before
  // the flag is cleared.
  void SetUp() override {
    AudioDevice::Close();
    Application::SetHeadless(false);
  }
  void TearDown() override { AudioDevice::Close(); }
};

TEST_F(MixerTest, WithoutASoundCardTheMixerFallsBackToTheDummyDriverAndSaysSoOnce) {
  // A driver that cannot open stands for a machine without a sound card.
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // Copied at once, because setenv may invalidate the pointer that getenv gave.
  const std::string saved = before != nullptr ? before : "";
  ::setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
  std::vector<std::string> log;
  // The sink writes to a local vector, so the old one must be back before this test returns. Up to
  // that point there are just EXPECT checks, which do not leave the function when they fail.
  const Log::Sink previous =
      Log::SetSink([&log](Log::Level, std::string_view line) { log.emplace_back(line); });
  // Each round opens the output anew and has to fall back again, yet the second round must add no
  // second message.
  for (int open = 0; open < 2; ++open) {
    EXPECT_EQ(AudioDevice::output(), AudioDevice::Output::Mixer);
    EXPECT_EQ(AudioDevice::driverName(), "dummy");
    auto clip = Tone("tone", 2.0f);
    const AudioDevice::Voice voice = AudioDevice::Play(*clip, false, 0.5f);
    EXPECT_TRUE(AudioDevice::IsPlaying(voice));
    AudioDevice::Close();
  }
  Log::SetSink(previous);
  if (before != nullptr) {
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    ::unsetenv("SDL_AUDIODRIVER");
  }
  // Once per process: an earlier test of the same process may have said it already.
  ASSERT_LE(log.size(), 1u);
  for (const std::string& line : log) {
    EXPECT_THAT(line, testing::HasSubstr("dummy driver"));
  }
}

// Sources that start as the scene wakes are not heard before its first frame has set their
// volumes; from then on the output plays.
TEST_F(MixerTest, TheOutputIsHeldSilentUntilTheFirstFrameHasRun) {
  Scene scene;
  scene.SetRenderEnabled(false);
  GameObject* object = scene.CreateGameObject("Music");
  object->SetActive(false);
  auto* source = object->AddComponent<AudioSource>();
  source->clip = Tone("tune", 2.0f);
  object->SetActive(true);
  // Playing and being heard are separate: the source has started, while the output is held until a
  // frame has run.
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(AudioDevice::held());
  scene.RunFrame(1.0f / 60.0f);
  EXPECT_FALSE(AudioDevice::held());
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(MixerTest, EffectsNeverRunOutOfChannels) {
  auto clip = Tone("tone", 3.0f);
  std::vector<AudioDevice::Voice> voices;
  // Ten more voices than there are channels now, so the mixer has to add channels and must not
  // refuse a sound or cut one off.
  const int many = AudioDevice::channelCount() + 10;
  for (int i = 0; i < many; ++i) {
    voices.push_back(AudioDevice::Play(*clip, false, 1.0f));
  }
  EXPECT_GE(AudioDevice::channelCount(), many);
  // Checked after the last one has started, since a later sound could have taken the channel of an
  // earlier one.
  for (const AudioDevice::Voice& voice : voices) {
    EXPECT_TRUE(AudioDevice::IsPlaying(voice));
  }
}

TEST_F(MixerTest, AStoppedVoiceNeverTouchesTheSoundThatReusesItsChannel) {
  auto clip = Tone("tone", 3.0f);
  const AudioDevice::Voice first = AudioDevice::Play(*clip, true, 1.0f);
  AudioDevice::Stop(first);
  const AudioDevice::Voice second = AudioDevice::Play(*clip, true, 1.0f);
  // The rest proves something only if the channel was reused, so the test stops here otherwise. A
  // voice must carry more than its channel number: both have the same one, yet the first has to
  // read as over and its Stop must do nothing.
  ASSERT_EQ(second.channel, first.channel);
  EXPECT_FALSE(AudioDevice::IsPlaying(first));
  AudioDevice::Stop(first);
  EXPECT_TRUE(AudioDevice::IsPlaying(second));
}

TEST_F(MixerTest, AClipThatGoesAwayStopsItsVoicesFirst) {
  auto clip = Tone("tone", 3.0f);
  const AudioDevice::Voice voice = AudioDevice::Play(*clip, true, 1.0f);
  // Drops the last reference, so the clip is destroyed while it plays. The voice loops and would
  // not have ended by itself.
  clip.reset();
  EXPECT_FALSE(AudioDevice::IsPlaying(voice));
  SDL_Delay(60);  // a few mixer callbacks, which must not read the freed samples
  EXPECT_FALSE(AudioDevice::IsPlaying(voice));
}

}  // namespace
}  // namespace sw
