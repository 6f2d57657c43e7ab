/*
 * Checks how screen pixels and world points turn into UI units measured from the centre of the
 * object named "UI". The fixture builds that object anew for every test, and UseSizes sets the two
 * sizes the conversion relates: the screen in pixels and the rectangle in UI units. PosChange
 * keeps what it has read from one call to the next, so the tests clear it wherever a new size has
 * to count.
 */
#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "game/framework/game_manager.h"
#include "game/ui/pos_change.h"
#include "support/scene_fixture.h"

namespace {

class PosChangeTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    PosChange::ResetCache();
    ui = scene->CreateGameObject("UI");
    rect = ui->AddComponent<sw::RectTransform>();
  }
  void TearDown() override {
    PosChange::ResetCache();
    // The screen size is static and outlives the scene, so every test leaves 540 x 960 behind,
    // whatever it used.
    sw::Screen::SetSize(540, 960);
    SceneTest::TearDown();
  }
  void UseSizes(int w, int h, float uiW, float uiH) {
    sw::Screen::SetSize(w, h);
    rect->sizeDelta = {uiW, uiH};
  }

  sw::GameObject* ui = nullptr;
  sw::RectTransform* rect = nullptr;
};

TEST_F(PosChangeTest, ScreenPointsMapToUIUnitsFromTheCentre) {
  struct Case {
    int w, h;
    float uiW, uiH;
    sw::Vec3 pixel;
    sw::Vec2 expected;
  };
  // In the fourth row pixel x 540 lies 270 right of the centre, and 360 units across 540 pixels
  // make that 270 * 360 / 540 = 180.
  const Case cases[] = {
      {540, 960, 540, 960, {270, 480, 0}, {0, 0}},
      {540, 960, 540, 960, {0, 0, 0}, {-270, -480}},
      {540, 960, 540, 960, {540, 960, 0}, {270, 480}},
      {540, 960, 360, 640, {540, 480, 0}, {180, 0}},
      {540, 960, 540, 960, {270, 480, 99}, {0, 0}},         // the third component is ignored
      {540, 960, 540, 960, {-540, 1920, 0}, {-810, 1440}},  // off the screen: not clamped
      {541, 960, 541, 960, {270, 480, 0}, {0, 0}},          // an odd width halves to 270
      {541, 960, 541, 960, {541, 480, 0}, {271, 0}},
  };
  for (const Case& c : cases) {
    // Without this, the first row's UI size would serve for all the others.
    PosChange::ResetCache();
    UseSizes(c.w, c.h, c.uiW, c.uiH);
    const sw::Vec2 ui = PosChange::ScreenToUguiInRect(c.pixel);
    EXPECT_NEAR(ui.x, c.expected.x, 1e-3) << c.pixel.x << "," << c.pixel.y;
    EXPECT_NEAR(ui.y, c.expected.y, 1e-3) << c.pixel.x << "," << c.pixel.y;
  }
}

TEST_F(PosChangeTest, TheUISizeIsReadOnceAndTheCameraTakenAgainWhenGone) {
  UseSizes(540, 960, 540, 960);
  EXPECT_NEAR(PosChange::ScreenToUguiInRect({540, 960, 0}).x, 270, 1e-3);
  // Read again, the doubled width would give 540 instead of 270.
  rect->sizeDelta = {1080, 1920};
  ui->name = "Renamed";
  EXPECT_NEAR(PosChange::ScreenToUguiInRect({540, 960, 0}).x, 270, 1e-3) << "the size is cached";

  GameManager* manager = scene->CreateGameObject("GameManager")->AddComponent<GameManager>();
  sw::GameObject* cameraObject = scene->CreateGameObject("Camera");
  cameraObject->transform().SetPosition({0, 0, -10});
  manager->mainCamera = cameraObject->AddComponent<sw::Camera>();
  // A point straight ahead of the camera lands on the screen's centre.
  const sw::Vec2 centre = PosChange::WorldToUguiInRect({0, 0, 5});
  EXPECT_NEAR(centre.x, 0, 1e-2);
  EXPECT_NEAR(centre.y, 0, 1e-2);
  EXPECT_EQ(PosChange::ScenceCamera(), manager->mainCamera.Get());

  // The frame lets the destruction finish, so the camera taken earlier is gone when the manager
  // names another.
  scene->Destroy(cameraObject);
  RunFrames(1);
  sw::GameObject* other = scene->CreateGameObject("Camera2");
  manager->mainCamera = other->AddComponent<sw::Camera>();
  EXPECT_EQ(PosChange::ScenceCamera(), manager->mainCamera.Get());
}

}  // namespace
