#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "ui_test_scene.h"

#include <gtest/gtest.h>

namespace sw::test {
namespace {

void ExpectNear(Vec2 actual, Vec2 expected, float tolerance = 1e-2f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class ConversionTest : public UISceneTest {
 protected:
  Camera* MakeCamera(Vec3 position) {
    GameObject* object = scene->CreateGameObject("Main Camera");
    object->tag = "MainCamera";
    object->transform().SetPosition(position);
    return object->AddComponent<Camera>();
  }
};

// Screen points to points of the overlay root, measured from its centre, on a 540 x 960
// screen: a root of 540 x 960 (one unit a pixel) and one of 360 x 640.
TEST_F(ConversionTest, ScreenPointsMapOntoTheRootFromItsCentre) {
  struct Case {
    float scale;
    Vec2 screen, ui;
  };
  const Case cases[] = {
      {1.0f, {270, 480}, {0, 0}},       {1.0f, {0, 0}, {-270, -480}},
      {1.0f, {540, 960}, {270, 480}},   {1.5f, {540, 480}, {180, 0}},
      {1.0f, {-60, 1200}, {-330, 720}},  // off the screen: not clamped
  };
  Canvas* canvas = MakeCanvas();
  canvas->scaleWithScreenSize = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "scale " << c.scale << " pixel " << c.screen.x << "," << c.screen.y);
    canvas->constantScaleFactor = c.scale;
    canvas->UpdateRootRect();
    Vec2 local(0.0f);
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvas->rectTransform(),
                                                                         c.screen, nullptr, local));
    ExpectNear(local, c.ui);
    EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(*canvas->rectTransform(), c.screen,
                                                                 nullptr),
              c.screen.x >= 0 && c.screen.x <= 540 && c.screen.y >= 0 && c.screen.y <= 960);
  }
}

// A name label anchored at the root's centre, given the UI point of a character's head, is
// drawn at the pixel where the camera sees the head, with the scaler at work.
TEST_F(ConversionTest, LabelPlacedFromAWorldPointLandsOnIt) {
  Camera* camera = MakeCamera({0, 10, -20});
  camera->transform().SetEulerAngles({20, 0, 0});
  Canvas* canvas = MakeCanvas();
  RectTransform* label = MakeCentered(&canvas->gameObject(), "Name", {0, 0}, {200, 60});
  for (const Vec3 head : {Vec3(0, 2, 0), Vec3(-4, 1, 6), Vec3(7, 3, -2)}) {
    SCOPED_TRACE(testing::Message() << head.x << "," << head.y << "," << head.z);
    const Vec2 pixel = RectTransformUtility::WorldToScreenPoint(camera, head);
    Vec2 ui(0.0f);
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvas->rectTransform(),
                                                                         pixel, nullptr, ui));
    label->SetAnchoredPosition(ui);
    ExpectNear(RectTransformUtility::WorldToScreenPoint(nullptr, label->position()), pixel);
  }
  // Straight ahead of the camera is the middle of the screen.
  const Vec3 ahead = camera->transform().position() + camera->transform().forward() * 10.0f;
  ExpectNear(RectTransformUtility::WorldToScreenPoint(camera, ahead), {270, 480});
}

// On a camera canvas the elements stand on a plane in front of the camera: an element in the
// root's top-right corner projects to the screen's top-right corner, and a screen point cast
// onto the plane projects back to itself.
TEST_F(ConversionTest, CameraCanvasFillsTheCamerasView) {
  Camera* camera = MakeCamera({3, 4, -10});
  camera->transform().SetEulerAngles({10, 30, 0});
  Canvas* canvas = MakeCanvas(RenderMode::ScreenSpaceCamera);
  canvas->worldCamera = camera;
  canvas->planeDistance = 50;
  RectTransform* corner =
      MakeElement(&canvas->gameObject(), "Corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
  Frame();
  ExpectNear(RectTransformUtility::WorldToScreenPoint(camera, corner->position()), {540, 960},
             0.05f);
  EXPECT_NEAR(camera->WorldToScreenPoint(corner->position()).z, 50.0f, 1e-2f);

  Vec3 world(0.0f);
  ASSERT_TRUE(
      RectTransformUtility::ScreenPointToWorldPointInRectangle(*corner, {100, 700}, camera, world));
  ExpectNear(RectTransformUtility::WorldToScreenPoint(camera, world), {100, 700}, 0.05f);
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*corner, {538, 958}, camera));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*corner, {500, 900}, camera));
}

TEST_F(ConversionTest, RayAlongOrAwayFromThePlaneMissesIt) {
  Camera* camera = MakeCamera({0, 0, 0});
  Canvas* canvas = MakeCanvas(RenderMode::WorldSpace);
  RectTransform* root = canvas->rectTransform();
  root->sizeDelta = {100, 100};
  Vec3 world(7.0f);
  Vec2 local(7.0f);

  root->transform().SetPosition({0, 0, -5});  // behind the camera
  EXPECT_FALSE(
      RectTransformUtility::ScreenPointToWorldPointInRectangle(*root, {270, 480}, camera, world));
  root->transform().SetPosition({0, 0, 5});
  root->transform().SetEulerAngles({0, 90, 0});  // edge-on to the view
  EXPECT_FALSE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*root, {270, 480}, camera, local));
  EXPECT_EQ(world, Vec3(7.0f));
  EXPECT_EQ(local, Vec2(7.0f));
}

}  // namespace
}  // namespace sw::test
