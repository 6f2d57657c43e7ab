// The start screen and the in-game screen in the shipped main scene: what the player sees of the
// stored progress, the start button's buzz, the order of a level build and the result effects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/on_demand_rendering.h"
#include "engine/core/trace.h"
#include "engine/data/scene_loader.h"
#include "engine/fx/particle_system.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/pos_change.h"
#include "game/ui/start_panel.h"
#include "support/game_scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test has its own folder with settings.json and trace.jsonl in it. A test calls Load before
// anything else: it opens the preferences and the trace and fills the scene, which SetUp does not
// do.
class FirstScreensTest : public sw::test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The process id and the test name together keep apart tests that run in parallel processes or
    // one after another in the same process.
    folder =
        fs::temp_directory_path() / ("stackwood-screens-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    // PosChange is reached through static calls, so what it caches outlives a scene; each test has
    // to start with an empty cache.
    PosChange::ResetCache();
  }
  void TearDown() override {
    // The trace and the preferences have their files in the folder, so both are closed before it
    // is removed.
    sw::Trace::Close();
    sw::Prefs::Close();
    GameSceneTest::TearDown();
    fs::remove_all(folder);
  }
  // The main scene over a settings file holding `settings`.
  void Load(const nlohmann::json& settings) {
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written and closed before Prefs::Open reads it.
    std::ofstream(folder / "settings.json") << settings.dump();
    ASSERT_TRUE(sw::Prefs::Open(folder.string(), nullptr));
    ASSERT_TRUE(sw::Trace::Open((folder / "trace.jsonl").string(), nullptr));
    std::string error;
    ASSERT_TRUE(sw::LoadScene(*scene, "scenes/main.json", &error)) << error;
    RunFrames(1);
  }
  // A missing object or Text gives a marker with the path instead of an empty string. That way the
  // failure names the path, and a missing label cannot pass for a stored empty name.
  std::string TextOf(const char* path) {
    sw::GameObject* o = scene->Find(path);
    return o != nullptr && o->GetComponent<sw::Text>() ? o->GetComponent<sw::Text>()->text
                                                       : "<missing " + std::string(path) + ">";
  }
  // Presses at the element's own position, runs two more frames, then releases at the same point.
  // Press and release each get their own input frame.
  void Tap(const char* path) {
    sw::GameObject* o = scene->Find(path);
    ASSERT_NE(o, nullptr) << path;
    const sw::Vec3 p = o->GetComponent<sw::RectTransform>()->position();
    sw::Input::BeginFrame();
    sw::Input::PointerDown({p.x, p.y});
    scene->RunFrame(1.0f / 60.0f);
    RunFrames(2);
    sw::Input::BeginFrame();
    sw::Input::PointerUp({p.x, p.y});
    scene->RunFrame(1.0f / 60.0f);
  }
  // Closes the trace first so that the file is complete before it is read, and leaves it closed.
  // Call it after the actions under test; TearDown then closes the trace a second time.
  std::vector<nlohmann::json> TraceEvents(const std::string& name) {
    sw::Trace::Close();
    std::vector<nlohmann::json> events;
    std::ifstream in(folder / "trace.jsonl");
    for (std::string line; std::getline(in, line);) {
      const auto event = nlohmann::json::parse(line);
      if (event["event"] == name) {
        events.push_back(event);
      }
    }
    return events;
  }
  LevelManager* Levels() { return scene->Find("LevelManager")->GetComponent<LevelManager>(); }

  fs::path folder;
};

TEST_F(FirstScreensTest, TheInGameScreenShowsTheStoredLevelAndCoins) {
  // The two level numbers differ on purpose: the label has to follow savedLevelNum (7), not
  // curLevelNum (1).
  Load({{"savedLevelNum", 7}, {"curLevelNum", 1}, {"coinNum", 120}});
  EXPECT_EQ(TextOf("UI/GamePanel/TopBar/LevelText"), "Level 7");
  EXPECT_EQ(TextOf("UI/GamePanel/TopBar/CoinBar/CoinText"), "120");
}

TEST_F(FirstScreensTest, AStoredNameReachesTheLabelEvenWhenItIsEmpty) {
  for (const std::string name : {"", "Ann"}) {
    Load({{"player", name}});
    EXPECT_EQ(TextOf("UI/GamePanel/Names/Name1"), name) << "stored \"" << name << "\"";
    sw::Trace::Close();
    sw::Prefs::Close();
    // The second name gets a new scene, so the label cannot still show anything from the first
    // pass.
    scene = std::make_unique<sw::Scene>();
    scene->SetRenderEnabled(false);
    PrepareScene(*scene);
  }
}

TEST_F(FirstScreensTest, StartBuzzesWithLevelFour) {
  Load({{"VibratorEnable", 1}});
  Tap("UI/StartPanel/StartButton");
  EXPECT_EQ(GameStateManager::gameState().CurrentState()->Name(), "StartGameState");
  // Read last because it closes the trace. The list covers everything since Load, so one entry
  // means that nothing else buzzed either.
  const auto haptics = TraceEvents("haptic");
  ASSERT_EQ(haptics.size(), 1u);
  EXPECT_EQ(haptics[0]["level"], 4);
}

// The start screen left alone holds its picture; a touch, a focused name field or the match
// brings back a picture every frame.
TEST_F(FirstScreensTest, AnUntouchedStartScreenDrawsRarelyUntilTheNextInput) {
  // Empty braces make a null JSON value, so the settings file holds no stored values at all.
  Load({});
  using sw::OnDemandRendering;
  // The two checks lie half a second before and about half a second after the idle limit.
  RunFor(StartPanel::kIdleAfter - 0.5f);
  EXPECT_EQ(OnDemandRendering::renderFrameInterval(), 1);
  RunFor(1.0f);
  EXPECT_EQ(OnDemandRendering::renderFrameInterval(), StartPanel::kIdleRenderInterval);
  // A mouse that only moves over the window wakes it in the same frame.
  sw::Input::BeginFrame();
  sw::Input::PointerMove({10.0f, 10.0f});
  scene->RunFrame(1.0f / 60.0f);
  EXPECT_EQ(OnDemandRendering::renderFrameInterval(), 1);
  // The player is typing a name: the field's caret blinks on.
  auto* field = scene->Find("UI/StartPanel/NameCard/NameField")->GetComponent<sw::InputField>();
  field->ActivateInputField();
  // Runs past the idle limit with no input, so only the focused field can be keeping the interval
  // at 1.
  RunFor(StartPanel::kIdleAfter + 1.0f);
  EXPECT_EQ(OnDemandRendering::renderFrameInterval(), 1);
  field->DeactivateInputField();
  RunFor(StartPanel::kIdleAfter + 1.0f);
  EXPECT_EQ(OnDemandRendering::renderFrameInterval(), StartPanel::kIdleRenderInterval);
  // The match draws every frame.
  Tap("UI/StartPanel/StartButton");
  EXPECT_EQ(OnDemandRendering::renderFrameInterval(), 1);
  // The tap alone would have woken the drawing. Running past the idle limit again shows that the
  // match itself holds the interval at 1.
  RunFor(StartPanel::kIdleAfter + 1.0f);
  EXPECT_EQ(OnDemandRendering::renderFrameInterval(), 1);
}

// The state switch of a level build comes first: its enter hooks (the in-game screen's refresh)
// run while the old level still stands and before the new one exists.
TEST_F(FirstScreensTest, ALevelBuildSwitchesStateBeforeTheNewLevelExists) {
  Load({});
  LevelManager* levels = Levels();
  sw::GameObject* old = levels->currentLevel();
  ASSERT_NE(old, nullptr);
  std::vector<std::string> seen;
  // The reference also tells whether the old level is still alive, which the comparison of
  // pointers in the hook alone would not.
  sw::Ref<sw::GameObject> oldRef(old);
  GameStateManager::GetState<CreateLevelState>()->AddEnterAction(StateEvent(levels, [&] {
    seen.push_back(levels->currentLevel() == oldRef.Get() && oldRef ? "old level" : "other");
  }));
  // Going to FailState first makes the build's switch to CreateLevelState a real entry, which is
  // what runs the enter actions.
  GameStateManager::GotoState<FailState>();
  levels->InstantiateNewLevel();
  // No frame runs between the build and these checks, so the hook and the new level both come from
  // the call itself.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "old level");
  EXPECT_NE(levels->currentLevel(), nullptr);
  EXPECT_NE(levels->currentLevel(), oldRef.Get());
}

TEST_F(FirstScreensTest, AWinThrowsConfettiAndALossTheCryingFace) {
  Load({});
  LevelManager* levels = Levels();
  ASSERT_TRUE(levels->confetti && levels->emojiCry);
  // Both results are reported from EndGameState, and the loss gets a newly built level first.
  GameStateManager::GotoState<EndGameState>();
  levels->LevelCompleted();
  RunFrames(2);
  EXPECT_TRUE(levels->confetti->isPlaying());
  EXPECT_FALSE(levels->emojiCry->isPlaying());
  levels->InstantiateNewLevel();
  GameStateManager::GotoState<EndGameState>();
  levels->LevelFailed();
  RunFrames(2);
  // Only the crying face is checked here; the test says nothing about whether the win's confetti
  // has stopped.
  EXPECT_TRUE(levels->emojiCry->isPlaying());
}

// A canvas drawn by a camera hands that camera to the coordinate conversions.
TEST(CanvasCameraTest, TheCanvasCameraReachesTheCoordinateConversion) {
  // This test has no fixture, so it turns rendering off and clears the cache itself.
  sw::Scene scene;
  scene.SetRenderEnabled(false);
  PosChange::ResetCache();
  std::string error;
  ASSERT_TRUE(sw::LoadSceneFromText(scene, R"({"objects": [
      {"name": "UICamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "UI", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "renderMode": "ScreenSpaceCamera", "worldCamera": "UICamera"},
        {"type": "UIManager"}]}]})",
                                    "canvas.json", &error))
      << error;
  scene.RunFrame(1.0f / 60.0f);
  sw::Camera* camera = scene.Find("UICamera")->GetComponent<sw::Camera>();
  EXPECT_EQ(PosChange::UGUICamera(), camera);
  const sw::Vec3 through = PosChange::UguiToScreen(sw::Vec3(1, 2, 0));
  const sw::Vec3 expected = camera->WorldToScreenPoint(sw::Vec3(1, 2, 0));
  // Exact equality holds because the same point should go through the same camera; no tolerance is
  // needed.
  EXPECT_EQ(through, expected);
  // The cached camera belongs to the local scene and goes with it, so the cache must not keep it
  // for later tests.
  PosChange::ResetCache();
}

}  // namespace
