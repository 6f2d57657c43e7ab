/*
 * Checks the vibration switch, its toggle button and the two functions that read device strings,
 * all without a JVM. A manager takes the stored VibratorEnable value when it starts, writes it
 * back as 0 or 1 and tells the listeners, so tests store a value before MakeManager and then watch
 * the preferences and the callbacks. The device tests need no scene, since they pass fixed strings
 * to static functions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/audio/android_taptic.h"
#include "game/audio/vibrator_btn_ui.h"
#include "game/audio/vibrator_manager.h"
#include "support/scene_fixture.h"

namespace {

using testing::ElementsAre;

class VibratorTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    sw::Prefs::DeleteKey("VibratorEnable");
  }
  // Can be called repeatedly in one scene: each new manager reads the stored value and announces
  // it again.
  void MakeManager() { scene->CreateGameObject("Vibrator")->AddComponent<VibratorManager>(); }
};

TEST_F(VibratorTest, TheStoredSwitchDecidesVibrationAtEveryStartAndIsStoredAgain) {
  const struct {
    int stored;  // -1: nothing stored (first run)
    bool on;
  } cases[] = {{-1, true}, {1, true}, {0, false}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    if (c.stored >= 0) {
      sw::Prefs::SetInt("VibratorEnable", c.stored);
    } else {
      sw::Prefs::DeleteKey("VibratorEnable");
    }
    std::vector<bool> heard;
    sw::GameObject* listener = scene->CreateGameObject("Listener");
    VibratorManager::BindEvent(listener, [&heard](bool on) { heard.push_back(on); });
    // Binding has already reported the state left by the case before, so it is cleared to leave
    // just what the manager's start reports.
    heard.clear();
    MakeManager();
    EXPECT_THAT(heard, ElementsAre(c.on));
    EXPECT_EQ(sw::Prefs::GetInt("VibratorEnable", -1), c.on ? 1 : 0);
    // The callback refers to a vector that ends with this pass, so its owner is destroyed, and a
    // frame run, before the next manager starts.
    scene->Destroy(listener);
    RunFrames(1);
  }
}

TEST_F(VibratorTest, SwitchingTellsEveryListenerAndBindingRepeatsTheState) {
  MakeManager();
  sw::GameObject* owner = scene->CreateGameObject("Owner");
  std::vector<bool> first;
  std::vector<bool> second;
  VibratorManager::BindEvent(owner, [&](bool on) { first.push_back(on); });
  VibratorManager::BindEvent(owner, [&](bool on) { second.push_back(on); });
  VibratorManager::Switch();
  VibratorManager::Switch();
  // Binding tells all listeners, so the first hears true twice, the second time when the other is
  // bound, and then false and true from the two switches.
  EXPECT_THAT(first, ElementsAre(true, true, false, true));
  EXPECT_THAT(second, ElementsAre(true, false, true));
  EXPECT_EQ(sw::Prefs::GetInt("VibratorEnable", -1), 1);
  scene->Destroy(owner);
}

// The match is on a part of the name and minds upper and lower case: GalaxyPadS8 counts because of
// its Pad, while ipad and pod do not.
TEST(VibratorDeviceTest, TabletsAndMusicPlayersAreToldByTheirModelName) {
  const struct {
    const char* model;
    bool hidden;
  } cases[] = {
      {"Pixel 7", false}, {"iPad13,1", true}, {"iPod touch", true}, {"GalaxyPadS8", true},
      {"ipad", false},    {"pod", false},     {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VibratorManager::IsiPadOriPod(c.model), c.hidden) << c.model;
  }
}

// The cases agree with a number taken from three characters after the API- mark, with blanks
// allowed: "26 " gives 26 and " 9 " gives 9. A lone digit at the end of the string, as in API-2,
// is too short and throws.
TEST(VibratorDeviceTest, TheApiLevelIsReadFromTheOperatingSystemDescription) {
  const struct {
    const char* os;
    int level;  // -1: unreadable
  } cases[] = {
      {"Android OS 8.0.0 / API-26 (OPR6.170623.013/4283548)", 26},
      {"Android OS 7.1.1 / API-25 (NMF26F/3425388)", 25},
      {"Android OS 14 / API-34 (UP1A.231005.007/10754064)", 34},
      {"API- 9 ", 9},
      {"API-100", 100},
      {"Linux 6.1.0-13-amd64", -1},
      {"Android OS 8.0.0", -1},
      {"API-2", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.os);
    if (c.level >= 0) {
      EXPECT_EQ(AndroidTaptic::ParseSDKVersion(c.os), c.level);
    } else {
      // An unreadable level is an exception and not a return value; the -1 exists only in this
      // table.
      EXPECT_THROW(AndroidTaptic::ParseSDKVersion(c.os), std::runtime_error);
    }
  }
}

TEST_F(VibratorTest, TheToggleButtonShowsAndFlipsTheSwitchUnlessTheDeviceIsATablet) {
  sw::Prefs::SetInt("VibratorEnable", 0);
  MakeManager();
  sw::GameObject* object = scene->CreateGameObject("VibratorBtn");
  // Inactive until the button and image are set, because the toggle uses them when it starts.
  object->SetActive(false);
  auto* image = object->AddComponent<sw::Image>();
  auto* button = object->AddComponent<sw::Button>();
  auto* toggle = object->AddComponent<VibratorBtnUI>();
  toggle->btn = button;
  toggle->btnImg = image;
  object->SetActive(true);
  // Asks about the device the test runs on. On a tablet or music player the toggle hides its own
  // object, and there is nothing left to press.
  if (VibratorManager::IsiPadOriPod()) {
    EXPECT_FALSE(object->activeSelf());
    return;
  }
  EXPECT_TRUE(object->activeSelf());
  EXPECT_EQ(image->sprite, "vibration_off");
  button->Press();
  EXPECT_EQ(image->sprite, "vibration_on");
  EXPECT_EQ(sw::Prefs::GetInt("VibratorEnable", -1), 1);
  button->Press();
  EXPECT_EQ(image->sprite, "vibration_off");
  EXPECT_EQ(sw::Prefs::GetInt("VibratorEnable", -1), 0);
}

}  // namespace
