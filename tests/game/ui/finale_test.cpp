#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/trace.h"
#include "engine/data/scene_loader.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/economy/camera_pos.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/ui/game_panel.h"
#include "support/game_scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// The finale on its own: a play mount, the rig with its viewpoint (looking along -z), the bow with
// three arrows, and two targets on layer 10: Target1 straight ahead of the viewpoint, Target2
// far off to the side.
constexpr const char* kFinaleScene = R"({
 "objects": [
  {"name": "GameStateManager", "components": [{"type": "GameStateManager"}]},
  {"name": "UI", "components": [{"type": "Canvas"}, {"type": "RectTransform"}, {"type": "UIManager"}],
   "children": [
    {"name": "GamePanel", "components": [{"type": "RectTransform"},
                                         {"type": "GamePanel", "sightRect": "UI/GamePanel/Sight"}],
     "children": [{"name": "Sight", "active": false, "components": [{"type": "RectTransform"}]}]}
   ]},
  {"name": "Levels"},
  {"name": "LevelManager", "components": [{"type": "LevelManager", "levelParent": "Levels", "cameraPos": "Main Camera"}]},
  {"name": "PlayMount", "position": [0, 12, -12], "rotation": [40, 0, 0]},
  {"name": "FinaleRig", "position": [0, 5, 10], "children": [
    {"name": "View", "rotation": [0, 180, 0]},
    {"name": "Bow", "position": [0.3, -0.4, -1.5], "rotation": [0, 180, 0], "children": [
     {"name": "Arrow1", "tag": "Row", "position": [0, 0.1, 0.2], "rotation": [5, 0, 0]},
     {"name": "Arrow2", "tag": "Row", "position": [0, 0.1, 0.2], "rotation": [5, 0, 0]},
     {"name": "Arrow3", "tag": "Row", "position": [0, 0.1, 0.2], "rotation": [5, 0, 0]}
    ]}
  ]},
  {"name": "Main Camera", "tag": "MainCamera", "position": [3, 3, 3], "components": [
    {"type": "Camera"},
    {"type": "CameraPos", "bow": "FinaleRig/Bow",
     "allRow": ["FinaleRig/Bow/Arrow1", "FinaleRig/Bow/Arrow2", "FinaleRig/Bow/Arrow3"],
     "_cameraParent": "FinaleRig", "_trans": ["PlayMount", "FinaleRig/View"]}
  ]},
  {"name": "Target1", "layer": 10, "position": [0, 5, -5],
   "components": [{"type": "BoxCollider", "size": [3, 3, 0.5]}]},
  {"name": "Target2", "layer": 10, "position": [40, 5, -5],
   "components": [{"type": "BoxCollider", "size": [3, 3, 0.5]}]}
 ]
})";

class FinaleTest : public sw::test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    folder = fs::temp_directory_path() / ("stackwood-finale-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(sw::Prefs::Open(folder.string(), nullptr));
    ASSERT_TRUE(sw::Trace::Open((folder / "trace.jsonl").string(), nullptr));
    std::string error;
    ASSERT_TRUE(sw::LoadSceneFromText(*scene, kFinaleScene, "finale", &error)) << error;
    RunFrames(1);
    camera = Find("PlayMount/Main Camera")->GetComponent<CameraPos>();
    ASSERT_NE(camera, nullptr);
    arrows = camera->allRow;
  }
  void TearDown() override {
    sw::Trace::Close();
    sw::Prefs::Close();
    GameSceneTest::TearDown();
    fs::remove_all(folder);
  }

  sw::GameObject* Find(const char* path) { return scene->Find(path); }
  bool SightShown() {
    return Find("UI/GamePanel")->GetComponent<GamePanel>()->sightRect->gameObject().activeSelf();
  }
  sw::Transform& Rig() { return Find("FinaleRig")->transform(); }
  sw::GameObject& Arrow(int i) { return *arrows[static_cast<size_t>(i)]; }
  std::string StateName() {
    IState* state = GameStateManager::gameState().CurrentState();
    return state != nullptr ? state->Name() : "";
  }

  // The finale after the player's climb, with aiming on.
  void StartFinale() {
    camera->ChangPosToOne();
    RunFor(CameraPos::kFlyTime + 0.05f);
    ASSERT_TRUE(camera->IsAiming());
  }
  void Press(sw::Vec2 p = {270, 480}) {
    sw::Input::BeginFrame();
    sw::Input::PointerDown(p);
    scene->RunFrame(1.0f / 60.0f);
  }
  void Hold(sw::Vec2 p) {
    sw::Input::BeginFrame();
    sw::Input::PointerMove(p);
    scene->RunFrame(1.0f / 60.0f);
  }
  void Release(sw::Vec2 p = {270, 480}) {
    sw::Input::BeginFrame();
    sw::Input::PointerUp(p);
    scene->RunFrame(1.0f / 60.0f);
  }
  void Shoot() {
    Press();
    Release();
  }
  std::vector<nlohmann::json> Shots() {
    sw::Trace::Close();
    std::vector<nlohmann::json> shots;
    std::ifstream in(folder / "trace.jsonl");
    for (std::string line; std::getline(in, line);) {
      nlohmann::json event = nlohmann::json::parse(line);
      if (event["event"] == "shot") {
        event.erase("t");
        shots.push_back(event);
      }
    }
    return shots;
  }

  fs::path folder;
  std::vector<sw::Ref<sw::GameObject>> arrows;
  CameraPos* camera = nullptr;
};

void ExpectNear(const sw::Vec3& actual, const sw::Vec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(FinaleTest, EachLevelBuildPutsCameraOnThePlayMountAndHidesBowAndArrows) {
  // The level manager's first build has run the reset.
  sw::GameObject& cam = *Find("PlayMount/Main Camera");
  ExpectNear(cam.transform().position(), {0, 12, -12});
  ExpectNear(cam.transform().eulerAngles(), {40, 0, 0});
  EXPECT_FALSE(camera->bow.Get()->activeSelf());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Arrow(i).parent(), camera->bow.Get());
    EXPECT_FALSE(Arrow(i).activeSelf());
    // Before the first finale the rest position is the bow's origin.
    ExpectNear(Arrow(i).transform().localPosition(), {0, 0, 0});
    ExpectNear(Arrow(i).transform().localEulerAngles(), {5, 0, 0});
  }
  EXPECT_FALSE(camera->IsAiming());

  // A full tower moves only the rig: when a rival wins, the camera stays where it was.
  camera->SetCameraParentPos(6.5f);
  RunFrames(2);
  ExpectNear(Rig().position(), {6.5f, 5, 10});
  ExpectNear(cam.transform().position(), {0, 12, -12});
}

TEST_F(FinaleTest, TheFlyInTakesHalfASecondAndThenAimingStarts) {
  camera->ChangPosToOne();
  EXPECT_TRUE(camera->bow.Get()->activeSelf());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Arrow(i).activeSelf());
  }
  EXPECT_EQ(Find("FinaleRig/Main Camera"), &camera->gameObject());
  RunFor(0.25f);
  EXPECT_FALSE(camera->IsAiming());
  Shoot();  // ignored while flying in
  EXPECT_EQ(camera->ShotCount(), 0);
  RunFor(0.3f);
  EXPECT_TRUE(camera->IsAiming());
  ExpectNear(camera->transform().position(), {0, 5, 10});
  ExpectNear(camera->transform().forward(), {0, 0, -1});
}

TEST_F(FinaleTest, ReleasesShootOnlyWhenSomethingIsUnderTheCentre) {
  StartFinale();

  // The sight is up from the start of aiming. Down and up in one frame shoots nothing.
  EXPECT_TRUE(SightShown());
  sw::Input::BeginFrame();
  sw::Input::PointerDown({270, 480});
  sw::Input::PointerUp({270, 480});
  scene->RunFrame(1.0f / 60.0f);
  RunFrames(2);
  EXPECT_TRUE(SightShown());
  EXPECT_EQ(camera->ShotCount(), 0);

  // Aimed at nothing: the arrow stays on the bow, and the sight stays up.
  camera->SetCameraParentPos(20.0f);
  Shoot();
  EXPECT_TRUE(SightShown());
  EXPECT_EQ(camera->ShotCount(), 0);
  EXPECT_EQ(Arrow(0).parent(), camera->bow.Get());

  // Aimed at Target1: the first arrow leaves the bow and lands on the target's face in 0.3 s.
  camera->SetCameraParentPos(0.0f);
  Shoot();
  EXPECT_EQ(camera->ShotCount(), 1);
  EXPECT_TRUE(camera->IsArrowFlying());
  EXPECT_EQ(Arrow(0).parent(), nullptr);

  // A release in flight does nothing: the sight stays until the next release after landing.
  Shoot();
  EXPECT_EQ(camera->ShotCount(), 1);
  EXPECT_TRUE(SightShown());
  RunFor(CameraPos::kArrowTime);
  EXPECT_FALSE(camera->IsArrowFlying());
  ExpectNear(Arrow(0).transform().position(), {0, 5, -4.75f}, 0.01f);
  EXPECT_TRUE(SightShown());

  EXPECT_EQ(Shots(), (std::vector<nlohmann::json>{
                         {{"event", "shot"}, {"hit", false}, {"what", ""}},
                         {{"event", "shot"}, {"hit", true}, {"what", "Target1"}},
                     }));
}

TEST_F(FinaleTest, TheThirdHitCompletesTheLevelAndInputIsIgnoredAfterIt) {
  StartFinale();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(StateName(), "SuccessState");
    Shoot();
    if (i < 2) {
      RunFor(CameraPos::kArrowTime + 0.02f);
    }
  }
  // At once, with the third arrow still in the air.
  EXPECT_EQ(StateName(), "SuccessState");
  EXPECT_EQ(camera->ShotCount(), 3);
  EXPECT_FALSE(camera->IsAiming());
  RunFor(CameraPos::kArrowTime + 0.02f);

  const sw::Vec3 euler = Rig().eulerAngles();
  Press();
  Hold({470, 680});
  Hold({470, 680});
  Release({470, 680});
  EXPECT_FALSE(SightShown());
  ExpectNear(Rig().eulerAngles(), euler);
  EXPECT_EQ(camera->ShotCount(), 3);
  EXPECT_EQ(Shots().size(), 3u);
}

TEST_F(FinaleTest, ADragTurnsTheRigAndEasesOutWhileThePointerStandsStill) {
  StartFinale();
  // Angles from where aiming started (on the target).
  const sw::Vec3 start = Rig().eulerAngles();
  const auto turned = [&](int axis) {
    return std::remainder(Rig().eulerAngles()[axis] - start[axis], 360.0f);
  };
  Press({200, 480});
  // 100 px to the right within one frame at 60 frames a second: 5 degrees, then half of the
  // rest on every still frame, about 10 in all.
  const float expected[] = {5.0f, 7.5f, 8.75f};
  for (float yaw : expected) {
    Hold({300, 480});
    EXPECT_NEAR(turned(1), yaw, 1e-3f);
    EXPECT_NEAR(turned(0), 0.0f, 1e-3f);
  }
  RunFrames(30);  // still held
  Hold({300, 480});
  EXPECT_NEAR(turned(1), 10.0f, 0.01f);

  // Dragging up tilts about x; the view, looking along -z, lifts.
  Hold({300, 580});
  EXPECT_NEAR(turned(0), 5.0f, 1e-3f);
  EXPECT_GT(camera->transform().forward().y, 0.0f);
  EXPECT_TRUE(SightShown());
}

TEST_F(FinaleTest, APressHeldAcrossTheStartOfAimingIsIgnoredUntilItIsLifted) {
  // People keep the joystick held while their character climbs: the finger is down before the
  // finale starts, or comes down while the camera flies in.
  for (const bool beforeFinale : {true, false}) {
    SCOPED_TRACE(beforeFinale ? "down before the finale" : "down during the fly-in");
    LevelManager::instance()->InstantiateNewLevel();
    RunFrames(1);
    if (beforeFinale) {
      Press({100, 300});
      camera->ChangPosToOne();
    } else {
      camera->ChangPosToOne();
      RunFor(0.2f);
      Press({100, 300});
    }
    RunFor(CameraPos::kFlyTime + 0.05f);
    ASSERT_TRUE(camera->IsAiming());
    // The sight is up at once, on the target.
    EXPECT_TRUE(SightShown());
    const sw::Vec3 aimed = Rig().eulerAngles();
    for (int i = 0; i < 20; ++i) {
      Hold({100.0f + 20.0f * static_cast<float>(i), 300.0f + 10.0f * static_cast<float>(i)});
    }
    ExpectNear(Rig().eulerAngles(), aimed);
    Release({500, 500});
    EXPECT_EQ(camera->ShotCount(), 0) << "the held finger shoots nothing";
    EXPECT_TRUE(SightShown());

    // A new press aims and shoots, and the sight was on the target from the start.
    Shoot();
    EXPECT_EQ(camera->ShotCount(), 1);
  }
  EXPECT_EQ(Shots(), (std::vector<nlohmann::json>{
                         {{"event", "shot"}, {"hit", true}, {"what", "Target1"}},
                         {{"event", "shot"}, {"hit", true}, {"what", "Target1"}},
                     }));
}

TEST_F(FinaleTest, AimingStartsWithTheSightOnTheTargetNearestTheView) {
  // The rig stands off to the side and turned away: neither target is under the centre.
  for (const float x : {-6.0f, 34.0f}) {
    SCOPED_TRACE(x);
    LevelManager::instance()->InstantiateNewLevel();
    RunFrames(1);
    camera->SetCameraParentPos(x);
    Rig().SetEulerAngles({0, -25, 0});
    StartFinale();
    Shoot();
    RunFor(CameraPos::kArrowTime + 0.02f);
  }
  // From x = -6 Target1 (at x = 0) is nearer the view's centre; from x = 34, Target2 (x = 40).
  EXPECT_EQ(Shots(), (std::vector<nlohmann::json>{
                         {{"event", "shot"}, {"hit", true}, {"what", "Target1"}},
                         {{"event", "shot"}, {"hit", true}, {"what", "Target2"}},
                     }));
}

TEST_F(FinaleTest, TheSameDragTurnsTheViewAsFarAtAnyFrameRate) {
  // 40 px to the right and 20 px up, in one frame or spread over a few, then held still: the view
  // turns by 4 and 2 degrees, at 13 frames a second as at 30 and 60.
  struct Case {
    float fps;
    int movingFrames;
  };
  const Case cases[] = {{13, 1}, {30, 1}, {60, 1}, {13, 4}, {60, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fps << " fps, moved over " << c.movingFrames);
    LevelManager::instance()->InstantiateNewLevel();
    RunFrames(1);
    StartFinale();
    const sw::Vec3 start = Rig().eulerAngles();
    const float dt = 1.0f / c.fps;
    sw::Input::BeginFrame();
    sw::Input::PointerDown({200, 400});
    scene->RunFrame(dt);
    for (int i = 1; i <= c.movingFrames; ++i) {
      const float share = static_cast<float>(i) / static_cast<float>(c.movingFrames);
      sw::Input::BeginFrame();
      sw::Input::PointerMove(sw::Vec2(200, 400) + share * sw::Vec2(40, 20));
      scene->RunFrame(dt);
    }
    RunFor(1.0f, dt);  // still held, still
    const sw::Vec3 turned = Rig().eulerAngles() - start;
    EXPECT_NEAR(std::remainder(turned.y, 360.0f), 4.0f, 0.01f);
    EXPECT_NEAR(std::remainder(turned.x, 360.0f), 2.0f, 0.01f);
    Release({240, 420});
  }
}

TEST_F(FinaleTest, TheNextLevelBringsTheArrowsBackToTheRestPoseOfTheFirstFinale) {
  camera->ChangPosToOne();
  // Where the first arrow sits under the bow once aiming starts is the rest pose from then on.
  Arrow(0).transform().SetLocalPosition({0.05f, -0.02f, 0.1f});
  RunFor(CameraPos::kFlyTime + 0.05f);
  Shoot();
  RunFor(0.1f);  // the arrow is still in the air when the next level comes
  ASSERT_EQ(camera->ShotCount(), 1);

  LevelManager::instance()->InstantiateNewLevel();
  RunFrames(1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Arrow(i).parent(), camera->bow.Get());
    EXPECT_FALSE(Arrow(i).activeSelf());
    ExpectNear(Arrow(i).transform().localPosition(), {0.05f, -0.02f, 0.1f});
  }
  ExpectNear(Rig().eulerAngles(), {0, 0, 0});
  EXPECT_EQ(camera->ShotCount(), 0);
  EXPECT_FALSE(camera->IsArrowFlying());
  EXPECT_FALSE(camera->bow.Get()->activeSelf());
  EXPECT_EQ(Find("PlayMount/Main Camera"), &camera->gameObject());

  // The finale starts over with all three arrows.
  StartFinale();
  Shoot();
  EXPECT_EQ(camera->ShotCount(), 1);
}

}  // namespace
