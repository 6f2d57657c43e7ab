/*
 * Runs the music player, the effects player and the sound switch together in a small scene and
 * reads the outcome from the audio sources: volume, clip, time and number of one-shots. Build
 * wires the three components and wakes them at once; after that the tests act through static
 * functions, which find the players by themselves. The switch is kept in the preferences under
 * SoundOn, so a value has to be stored before Build to affect the start. The button tests add the
 * toggle on top of the same scene, after Build.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/audio/audio_manager.h"
#include "game/audio/bgm_manager.h"
#include "game/audio/sfx_manager.h"
#include "game/audio/sound_btn_ui.h"
#include "support/scene_fixture.h"

namespace {

using testing::ElementsAre;

// Holds two samples for each tick of the sample rate, so 0.5 s makes kSampleRate values. The
// samples are a constant, as the tests look at the state of the sources and not at the signal.
std::shared_ptr<sw::AudioClip> Clip(const char* name, float seconds) {
  return std::make_shared<sw::AudioClip>(
      name,
      std::vector<int16_t>(static_cast<size_t>(seconds * sw::AudioClip::kSampleRate) * 2, 100));
}

// The sound package as the scene holds it: the two players, each with its source, and the
// sound manager pointing at both, created together as a loaded scene is. Sound plays on the
// null output of a headless run.
class SoundTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Closed before the headless flag is set, so that a device opened earlier in the process is
    // not carried into the test.
    sw::AudioDevice::Close();
    sw::Application::SetHeadless(true);
    // Without the key a test begins like a first run, unless it stores a value of its own before
    // Build.
    sw::Prefs::DeleteKey("SoundOn");
  }
  // The scene's tear-down comes before the device is closed, and the process-wide headless flag is
  // put back last.
  void TearDown() override {
    SceneTest::TearDown();
    sw::AudioDevice::Close();
    sw::Application::SetHeadless(false);
  }

  void Build() {
    root = scene->CreateGameObject("Sound");
    // Kept inactive while components are added, so that none of them starts before its clips and
    // references are set.
    root->SetActive(false);
    sw::GameObject* bgmObject = scene->CreateGameObject("BGM", root);
    // Added ahead of the player, which uses the source on its object and makes one of its own only
    // if there is none.
    bgmObject->AddComponent<sw::AudioSource>();
    bgm = bgmObject->AddComponent<BGMManager>();
    bgm->bgm_clip_list = {Clip("tune", 4.0f), Clip("other tune", 4.0f)};
    sw::GameObject* sfxObject = scene->CreateGameObject("SFX", root);
    sfxObject->AddComponent<sw::AudioSource>();
    sfx = sfxObject->AddComponent<SFXManager>();
    // Five clips make 0 to 4 the valid indices and 5 the first one past the end.
    for (int i = 0; i < 5; ++i) {
      sfx->clip_list.push_back(Clip("effect", 0.5f));
    }
    manager = scene->CreateGameObject("Audio", root)->AddComponent<AudioManager>();
    manager->bgmManager = bgm;
    manager->sfxManager = sfx;
    // Wakes the players and the manager together, now that everything is wired.
    root->SetActive(true);
  }
  // Valid only after Build, since the player gets its source when it starts.
  sw::AudioSource& music() { return *bgm->audiosource; }
  sw::AudioSource& effects() { return *sfx->audiosource; }

  sw::GameObject* root = nullptr;
  BGMManager* bgm = nullptr;
  SFXManager* sfx = nullptr;
  AudioManager* manager = nullptr;
};

// A missing key and 1 mean on, while other values such as 2 mean off. The start writes the outcome
// back, so a stored 2 becomes 0.
TEST_F(SoundTest, TheStoredSwitchDecidesSoundAtEveryStartAndIsStoredAgain) {
  const struct {
    int stored;  // -1: nothing stored (first run)
    bool on;
  } cases[] = {{-1, true}, {1, true}, {0, false}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Drops the players of the previous case; beside them the new ones would count as duplicates
    // and stay unregistered.
    scene = std::make_unique<sw::Scene>();
    if (c.stored >= 0) {
      sw::Prefs::SetInt("SoundOn", c.stored);
    } else {
      sw::Prefs::DeleteKey("SoundOn");
    }
    Build();
    EXPECT_EQ(AudioManager::SoundOn(), c.on);
    EXPECT_TRUE(sw::Prefs::HasKey("SoundOn"));
    // The default of -1 keeps a missing key from passing as a stored 0.
    EXPECT_EQ(sw::Prefs::GetInt("SoundOn", -1), c.on ? 1 : 0);
    EXPECT_EQ(music().volume, c.on ? 1.0f : 0.0f);
    EXPECT_EQ(effects().volume, c.on ? 1.0f : 0.0f);
    // Silent or not, the first track plays, looping.
    EXPECT_TRUE(music().isPlaying());
    EXPECT_EQ(music().clip, bgm->bgm_clip_list[0]);
    EXPECT_TRUE(music().loop);
    EXPECT_FALSE(effects().loop);
    EXPECT_FALSE(effects().playOnAwake);
  }
}

TEST_F(SoundTest, SwitchingTwiceReturnsAndTellsEveryListenerEachTime) {
  Build();
  std::vector<bool> first;
  std::vector<bool> second;
  AudioManager::BindEvent(root, [&](bool on) { first.push_back(on); });
  AudioManager::BindEvent(root, [&](bool on) { second.push_back(on); });
  // Binding the second listener told the first again.
  EXPECT_THAT(first, ElementsAre(true, true));
  EXPECT_THAT(second, ElementsAre(true));

  // The flip, the stored value, the volumes and the listeners are all done within the call, so no
  // frame has to run before the checks.
  AudioManager::Switch();
  EXPECT_FALSE(AudioManager::SoundOn());
  EXPECT_EQ(sw::Prefs::GetInt("SoundOn", -1), 0);
  EXPECT_EQ(music().volume, 0.0f);
  EXPECT_EQ(effects().volume, 0.0f);
  EXPECT_TRUE(music().isPlaying());  // muted music keeps playing silently

  AudioManager::Switch();
  EXPECT_TRUE(AudioManager::SoundOn());
  EXPECT_EQ(sw::Prefs::GetInt("SoundOn", -1), 1);
  EXPECT_EQ(music().volume, 1.0f);
  EXPECT_THAT(first, ElementsAre(true, true, false, true));
  EXPECT_THAT(second, ElementsAre(true, false, true));
}

TEST_F(SoundTest, AListenerWhoseObjectIsGoneIsNeverCalled) {
  Build();
  sw::GameObject* listener = scene->CreateGameObject("Listener");
  int calls = 0;
  AudioManager::BindEvent(listener, [&calls](bool) { ++calls; });
  scene->Destroy(listener);
  // Lets a frame pass so that the destruction has taken effect before the switch.
  RunFrames(1);
  AudioManager::Switch();
  // The one call is the report of the current state on binding; the switch adds none.
  EXPECT_EQ(calls, 1);
}

// Sixty frames make one second and thirty make half of one. Playing index 0 again sets the time
// back to 0, while index 2, the first past the two tracks, leaves the clip and its time of 0.5 s
// alone.
TEST_F(SoundTest, PlayBgmRestartsTheTrackOrSwitchesTracksAndIgnoresIndicesPastTheEnd) {
  Build();
  RunFrames(60);
  EXPECT_NEAR(music().time(), 1.0f, 0.01f);
  AudioManager::PlayBgm(0);
  EXPECT_EQ(music().time(), 0.0f);
  EXPECT_TRUE(music().isPlaying());

  RunFrames(30);
  BGMManager::PlayBgmClip(1);
  EXPECT_EQ(music().clip, bgm->bgm_clip_list[1]);
  EXPECT_EQ(music().time(), 0.0f);

  RunFrames(30);
  AudioManager::PlayBgm(2);
  EXPECT_EQ(music().clip, bgm->bgm_clip_list[1]);
  EXPECT_NEAR(music().time(), 0.5f, 0.01f);
}

// Both ways of playing end at the same source, where each effect adds a one-shot instead of
// replacing the last. No frame runs in between, so the two effects are still counted.
TEST_F(SoundTest, EffectsPlayOverEachOtherAndIndicesPastTheEndPlayNothing) {
  Build();
  AudioManager::PlaySFX(7);
  AudioManager::PlaySFX(5);
  EXPECT_EQ(effects().oneShotCount(), 0);
  AudioManager::PlaySFX(0);
  SFXManager::Play(4);
  EXPECT_EQ(effects().oneShotCount(), 2);
  EXPECT_TRUE(music().isPlaying());
}

TEST_F(SoundTest, ALaterDuplicatePlayerStaysUnregistered) {
  Build();
  sw::GameObject* extra = scene->CreateGameObject("Second BGM");
  // Inactive until its clip list is filled, because it plays the first track as soon as it starts.
  extra->SetActive(false);
  auto* duplicate = extra->AddComponent<BGMManager>();
  duplicate->bgm_clip_list = {Clip("duplicate tune", 4.0f)};
  extra->SetActive(true);
  EXPECT_EQ(BGMManager::Instance(), bgm);
  // It took a source of its own, since its object had none, and plays its first track there.
  ASSERT_TRUE(duplicate->audiosource);
  EXPECT_EQ(&duplicate->audiosource->gameObject(), extra);
  EXPECT_TRUE(duplicate->audiosource->isPlaying());
}

// The toggle button: a button and an image, as the start screen holds them.
class SoundButtonTest : public SoundTest {
 protected:
  // The toggle uses its button and image when it starts, so the object stays inactive until both
  // are set. Also points the fixture's image and button at the new object.
  SoundBtnUI* MakeButton() {
    sw::GameObject* object = scene->CreateGameObject("SoundBtn");
    object->SetActive(false);
    image = object->AddComponent<sw::Image>();
    button = object->AddComponent<sw::Button>();
    auto* toggle = object->AddComponent<SoundBtnUI>();
    toggle->btn = button;
    toggle->btnImg = image;
    object->SetActive(true);
    return toggle;
  }

  sw::Image* image = nullptr;
  sw::Button* button = nullptr;
};

TEST_F(SoundButtonTest, TheButtonShowsTheSwitchAndAClickFlipsItWithAClick) {
  sw::Prefs::SetInt("SoundOn", 0);
  Build();
  MakeButton();
  EXPECT_EQ(image->sprite, "sound_off");

  button->Press();
  EXPECT_TRUE(AudioManager::SoundOn());
  EXPECT_EQ(image->sprite, "sound_on");
  // The switch is flipped before the effect is played, which is why turning sound on can be heard.
  EXPECT_EQ(effects().oneShotCount(), 1);  // the click, heard now that sound is on

  button->Press();
  EXPECT_FALSE(AudioManager::SoundOn());
  EXPECT_EQ(image->sprite, "sound_off");
  EXPECT_EQ(sw::Prefs::GetInt("SoundOn", -1), 0);
}

TEST_F(SoundButtonTest, TheSwitchSurvivesARestart) {
  Build();
  MakeButton();
  button->Press();
  EXPECT_FALSE(AudioManager::SoundOn());

  // A new run: a new scene reads what the last one stored.
  scene = std::make_unique<sw::Scene>();
  // Also renews the fixture's pointers, as the old ones refer to objects of the scene just
  // dropped; MakeButton does the same for the button and image.
  Build();
  MakeButton();
  EXPECT_FALSE(AudioManager::SoundOn());
  EXPECT_EQ(music().volume, 0.0f);
  EXPECT_EQ(image->sprite, "sound_off");
}

}  // namespace
